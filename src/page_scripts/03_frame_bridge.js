// frame bridge
