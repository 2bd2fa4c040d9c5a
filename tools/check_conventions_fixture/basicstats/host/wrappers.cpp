// The host wrappers name the routines they export.
#include "basicstats/qel_basicstats.h"

const char *kExported[] = {"g01aac", "g01bbc"};
