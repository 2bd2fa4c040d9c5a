// Empty translation unit: libqel.dl takes all its code from qel_static.
