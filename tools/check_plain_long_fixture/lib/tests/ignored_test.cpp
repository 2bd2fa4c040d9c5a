// Tests may use long: the check does not read them.
long ignored = 0;
