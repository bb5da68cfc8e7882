// theme watcher
