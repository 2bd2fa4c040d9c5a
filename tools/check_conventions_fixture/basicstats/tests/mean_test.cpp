// Tests are not read: none of these counts.
using namespace qel;
using namespace qel;
char upper_letter(char c) { return c; }
const char *name = "g01aac";
double marker = -11111.0;
