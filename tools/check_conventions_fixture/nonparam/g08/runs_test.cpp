// Named as a test file, outside tests/ (test-file-name).
