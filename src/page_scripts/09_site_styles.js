// site styles
