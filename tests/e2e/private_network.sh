#!/bin/sh
# Runs a command in a network of its own: the test pages' fixed port is then free for every test
# running side by side.
exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
