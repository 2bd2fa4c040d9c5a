/*
 * Collects a section's named results as vectors of doubles, with integer results converted to
 * double, and acts on them when the object is destroyed. If QEL_SAME_BITS_RECORD is set, it
 * appends them to that file. Otherwise it checks them against the generated table. The check
 * gathers the table rows carrying this section's prefix and matches each computed row by its full
 * name and value count. It then compares the bits exactly under the reference BLAS, or normwise
 * otherwise, and fails on rows that are missing on either side.
 */
#include "same_bits.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace qel::testing {

// dlsym with RTLD_DEFAULT searches every loaded object, so finding this symbol means OpenBLAS has
// taken the reference library's place.
bool reference_blas_in_use() {
#if defined(__linux__)
  // OpenBLAS, put in the reference library's place by Debian's
  // alternatives or the library path, brings its own entry points.
  return dlsym(RTLD_DEFAULT, "openblas_get_config") == nullptr;
#else
  return true;  // the Windows builds link the reference BLAS they compile
#endif
}

SameBits::SameBits(const SameBitsTable &table, std::string section) : table_(table), section_(std::move(section)) {}

SameBits::~SameBits() {
  if (std::getenv("QEL_SAME_BITS_RECORD") != nullptr)
    record();
  else
    compare();
}

void SameBits::add(const std::string &name, double v) { add_row(name, {v}); }

void SameBits::add(const std::string &name, int v) { add_row(name, {static_cast<double>(v)}); }

void SameBits::add(const std::string &name, const double *v, std::size_t n) {
  add_row(name, std::vector<double>(v, v + n));
}

void SameBits::add(const std::string &name, const int *v, std::size_t n) {
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<double>(v[i]);
  add_row(name, std::move(d));
}

void SameBits::add_row(const std::string &name, std::vector<double> values) {
  const std::string full = section_ + "/" + name;
  // ASSERT_NE returns from add_row only, so a duplicate name is a fatal failure and its row is not
  // kept.
  for (const Row &r : rows_) ASSERT_NE(r.name, full) << "two results named " << full;
  rows_.push_back({full, std::move(values)});
}

// One line per row: name, a tab, then the bits of each value in hex.
void SameBits::record() const {
  const char *path = std::getenv("QEL_SAME_BITS_RECORD");
  // Opened for appending, so each object's rows in one run are added after those already written
  // instead of replacing them.
  std::FILE *f = std::fopen(path, "a");
  ASSERT_NE(f, nullptr) << "cannot open " << path;
  for (const Row &r : rows_) {
    std::fprintf(f, "%s\t", r.name.c_str());
    for (std::size_t i = 0; i < r.values.size(); ++i)
      std::fprintf(f, "%s%016" PRIx64, i == 0 ? "" : " ", std::bit_cast<std::uint64_t>(r.values[i]));
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

namespace {

std::string describe(double v) {
  char buf[64];
  // %.17g tells any two distinct doubles apart, and the hex bits also show signed zeros and NaN
  // payloads.
  std::snprintf(buf, sizeof buf, "%.17g (%016" PRIx64 ")", v, std::bit_cast<std::uint64_t>(v));
  return buf;
}

}  // namespace

void SameBits::compare() const {
  const bool exact = reference_blas_in_use();
  std::map<std::string, std::size_t> table_rows;
  const std::string prefix = section_ + "/";
  for (std::size_t i = 0; i < table_.rows; ++i)
    if (std::strncmp(table_.names[i], prefix.c_str(), prefix.size()) == 0) table_rows[table_.names[i]] = i;
  for (const Row &r : rows_) {
    const auto it = table_rows.find(r.name);
    if (it == table_rows.end()) {
      ADD_FAILURE() << r.name << " is not in the table: run tools/gen_same_bits_table.py";
      continue;
    }
    const std::size_t row = it->second;
    // Erasing each match leaves in table_rows just the rows never computed, which the last loop
    // reports.
    table_rows.erase(it);
    const std::uint64_t *want = table_.bits + table_.offsets[row];
    // A row's values run from offsets[row] to offsets[row + 1]; with offsets 0, 1, 4, row 1 has
    // three values.
    const std::size_t n = table_.offsets[row + 1] - table_.offsets[row];
    if (n != r.values.size()) {
      ADD_FAILURE() << r.name << ": " << r.values.size() << " values, the table has " << n;
      continue;
    }
    if (exact) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t got = std::bit_cast<std::uint64_t>(r.values[i]);
        if (got != want[i]) {
          ADD_FAILURE() << r.name << " [" << i << "]: " << describe(r.values[i]) << ", the table has "
                        << describe(std::bit_cast<double>(want[i]));
          // Only the first differing value of a row is reported.
          break;
        }
      }
    } else {
      double scale = 0.0, worst = 0.0;
      std::size_t at = 0;
      bool same_specials = true;
      for (std::size_t i = 0; i < n; ++i) {
        const double w = std::bit_cast<double>(want[i]);
        const double g = r.values[i];
        if (!std::isfinite(w) || !std::isfinite(g)) {
          // Any NaN matches any NaN, and an infinity matches only an equal one; these values stay
          // out of scale and worst.
          same_specials = same_specials && (std::isnan(w) ? std::isnan(g) : g == w);
          continue;
        }
        scale = std::max(scale, std::fabs(w));
        if (std::fabs(g - w) > worst) {
          worst = std::fabs(g - w);
          at = i;
        }
      }
      EXPECT_TRUE(same_specials) << r.name << ": NaN or infinity where the table has another";
      // With table values 2 and -4, the scale is 4 and the bound is 4e-9, so a difference of 3e-9
      // passes.
      EXPECT_LE(worst, kOpenBlasTolerance * scale)
          << r.name << " [" << at << "]: " << describe(r.values[at]) << ", the table has "
          << describe(std::bit_cast<double>(want[at])) << " (normwise, with OpenBLAS)";
    }
  }
  for (const auto &[name, row] : table_rows) ADD_FAILURE() << name << " is in the table but was not computed";
}

}  // namespace qel::testing
