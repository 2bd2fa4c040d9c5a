// Not a test file's name.
