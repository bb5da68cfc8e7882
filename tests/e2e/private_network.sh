#!/bin/sh
# Runs a command in a network of its own, so the test pages' fixed port is free for every test running
# side by side, and with a folder of X sockets of its own: the X servers of tests side by side all take
# display :0 there, and none may remove or take over another's socket file.
mkdir -p /tmp/.X11-unix
exec unshare --net --mount sh -c 'mount -t tmpfs -o mode=1777 kelo-x11 /tmp/.X11-unix && ip link set lo up && exec "$@"' sh "$@"
