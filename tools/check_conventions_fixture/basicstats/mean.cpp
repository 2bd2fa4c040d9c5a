// A routine as it should be, with a public name in a literal beside it.
#include "basicstats/internal.h"

namespace qel {
namespace {
// "g01aac" in a comment is no literal; nor is g01aac in code.
const char *other() { return "g01bbc"; }  // name-literal
const char *near_names() { return "g01aacx" "G01AAC" "g01aa"; }
/* "g01bbc" in a block comment
   "g01aac" over two lines */
}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g01aac(int n, const double x[], double *mean,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01aac";
  static constexpr const char *kNameOther = "g01bbc";
  qel_report_text(fail, kName, n);
  qel_report_text(fail, "g01aac", 0);  // name-literal
  (void)x, (void)mean, (void)kNameOther;
}
