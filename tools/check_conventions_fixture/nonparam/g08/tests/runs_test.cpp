// A test file where test files live.
