// sign in rules
