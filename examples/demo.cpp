// Loads libqel.dl through the stand-in host and calls a few exports the way
// a script would, printing what comes back.
#include <cstdio>
#include <cstring>
#include <string>

#include "zu.h"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : QEL_LIBRARY_PATH;
  zu::Library lib(path);
  if (!lib.ok()) {
    std::fprintf(stderr, "demo: cannot load %s: %s\n", path, lib.error().c_str());
    return 1;
  }
  std::printf("Loaded %s\n\n", path);

  zu::ArgList none;
  std::printf("Machine constants\n");
  std::printf("  x02ajc (machine precision) = %.17g\n", lib.call<double>("x02ajc_zudl", none));
  std::printf("  x02akc (safe minimum)      = %.17g\n", lib.call<double>("x02akc_zudl", none));
  std::printf("  x02alc (largest double)    = %.17g\n\n", lib.call<double>("x02alc_zudl", none));

  std::printf("Allocation\n");
  zu::ArgList alloc;
  alloc.i32(10 * static_cast<int>(sizeof(double)));
  auto *v = static_cast<double *>(lib.call<void *>("x04bbc_zudl", alloc));
  std::printf("  x04bbc(80)  -> %s\n", v ? "a block of 10 doubles" : "null");
  if (v == nullptr) return 1;
  for (int k = 0; k < 10; ++k) v[k] = k * k;
  zu::ArgList grow;
  grow.ptr(v).i32(20 * static_cast<int>(sizeof(double)));
  v = static_cast<double *>(lib.call<void *>("x04bcc_zudl", grow));
  std::printf("  x04bcc(160) -> %s; v[9] = %g kept\n", v ? "a block of 20 doubles" : "null", v ? v[9] : 0.0);
  void *block = v;
  zu::ArgList release;
  release.ptr(&block);
  lib.call<void>("x04bdc_zudl", release);
  std::printf("  x04bdc      -> pointer is now %s\n\n", block == nullptr ? "null" : "not null");

  std::printf("Special functions (error record passed as null)\n");
  struct {
    const char *name;
    double x;
    bool with_record;
  } calls[] = {{"s15abc", 1.96, false}, {"s15adc", 0.5, false}, {"s14abc", 10.0, true}, {"s14aac", 4.5, true}};
  for (const auto &c : calls) {
    zu::ArgList args;
    args.f64(c.x);
    if (c.with_record) args.ptr(nullptr);
    std::string name = std::string(c.name) + "_zudl";
    std::printf("  %s(%g) = %.17g\n", c.name, c.x, lib.call<double>(name.c_str(), args));
  }

  std::printf("\nEnum names\n");
  for (int value : {101, 1027, 1601}) {
    char buffer[64] = {0};
    zu::ArgList args;
    args.i32(value).ptr(buffer);
    lib.call<char *>("x04mcc_zudl", args);
    std::printf("  x04mcc(%d) = %s\n", value, buffer);
  }

  std::printf("\nText output\n");
  zu::ArgList text;
  text.ptr(nullptr).str("  x04bay wrote this line on standard output\n");
  lib.call<void>("x04bay_zudl", text);
  return 0;
}
