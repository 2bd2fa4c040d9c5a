// A library file named as a test file (test-file-name).
