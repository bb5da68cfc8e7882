"""kelo-pack: wraps a site into a Kelo app by stamping a prebuilt program (see main.py)."""
