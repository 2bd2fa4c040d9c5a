// Empty translation unit for the libraries that take all their code from
// other libraries (libqel.dl, the link checks).
