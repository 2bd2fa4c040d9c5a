// The main of every test program: the host's floating-point control word
// first (on 32-bit Windows the 53-bit precision of a Microsoft-runtime
// host, under which the library must give the same results), then the
// tests.
#include <gtest/gtest.h>

#include "zu.h"

int main(int argc, char **argv) {
  zu::use_host_control_word();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
