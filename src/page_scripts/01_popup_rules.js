// popup rules
