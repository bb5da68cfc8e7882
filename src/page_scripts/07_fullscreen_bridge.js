// fullscreen bridge
