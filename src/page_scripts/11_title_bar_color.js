// title bar color
