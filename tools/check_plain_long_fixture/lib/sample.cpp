// What the check of the type long must list (see expected.txt) and what
// it must let pass.  A long comment about long values is no use of it.
/* A block comment that names long
   over two lines, long enough. */
long flagged_plain = 0;
unsigned long flagged_unsigned = 0;
long long fine_long_long = 0;
long double fine_long_double = 0.0L;
unsigned long long fine_unsigned_long_long = 0;
const char *fine_text = "a long text with \"long\" in quotes";
const char fine_letter = '"';
int flagged_parameter(long);
auto flagged_cast = static_cast<long>(1);
int fine_before = 0; /* long */ int fine_after = 0;
int belong = 0, longer = 0, long_name = 0, l0ng = 0;
int fine_first = 0; long flagged_after_code = 0;
/* open */ long flagged_between = 0; /* closed */
const char *fine_quote = "\\"; long flagged_after_literal = 0;
int fine_slash = 4 / 2; // long
#define FINE_MACRO(x) \
  ((x) + 1)  // long
