// The same bits on every build: each subsystem computes a fixed set of
// results (its tests/same_bits_test.cpp) and compares them, bit for bit,
// with a committed table made on Linux x86_64 with the reference BLAS and
// LAPACK (tools/gen_same_bits_table.py writes <subsystem>/tests/
// same_bits_table.h).  The Linux builds, both Windows builds and the 32-bit
// Linux build must all give the table's bits: the library computes in SSE2
// doubles with its own elementary functions, so the C runtime, the compiler's
// optimisation level and the host's x87 control word change nothing.
//
// With OpenBLAS in place of the reference BLAS (the optimised CI run) the
// order of a BLAS routine's sums differs, and each result is compared
// normwise instead: max |got - table| <= kOpenBlasTolerance max |table|.
//
//   TEST(SameBits, Distributions) {
//     qel::testing::SameBits bits(same_bits_table::kTable, "distributions");
//     bits.add("g01eac lower 1.5", g01eac(Qel_LowerTail, 1.5, &fail));
//     bits.add("g01eac fail", fail.code);
//     bits.add("m01cac", v);  // a vector
//   }  // compares (or records) when it goes
//
// Names are unique within a section; a result that is NaN, infinite or an
// integer code is a result like any other.  Run with the environment
// variable QEL_SAME_BITS_RECORD=<file>, the tests append what they compute
// to <file> instead of comparing (the generator does this).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace qel::testing {

// A generated table: row i is names[i] with the bits bits[offsets[i]] ..
// bits[offsets[i + 1] - 1].  Names are "<section>/<name>".
struct SameBitsTable {
  const char *const *names;
  const std::size_t *offsets;
  const std::uint64_t *bits;
  std::size_t rows;
};

// The normwise bound with OpenBLAS.
inline constexpr double kOpenBlasTolerance = 1e-9;

// Whether the BLAS in use is the reference BLAS (with which the table was
// made): false where OpenBLAS has been put in its place.
bool reference_blas_in_use();

class SameBits {
 public:
  SameBits(const SameBitsTable &table, std::string section);
  ~SameBits();
  SameBits(const SameBits &) = delete;
  SameBits &operator=(const SameBits &) = delete;

  void add(const std::string &name, double v);
  void add(const std::string &name, int v);
  void add(const std::string &name, std::initializer_list<double> v) { add(name, v.begin(), v.size()); }
  // A complex value (QelComplex): its real and imaginary parts.
  template <class Complex>
  void add_complex(const std::string &name, Complex z) {
    add(name, {z.re, z.im});
  }
  void add(const std::string &name, const double *v, std::size_t n);
  void add(const std::string &name, const int *v, std::size_t n);
  void add(const std::string &name, const std::vector<double> &v) { add(name, v.data(), v.size()); }
  void add(const std::string &name, const std::vector<int> &v) { add(name, v.data(), v.size()); }

 private:
  struct Row {
    std::string name;
    std::vector<double> values;
  };
  void add_row(const std::string &name, std::vector<double> values);
  void record() const;
  void compare() const;

  const SameBitsTable &table_;
  std::string section_;
  std::vector<Row> rows_;
};

// The codes that a section's calls leave in their error records, in call
// order, for one row: call(f) runs f with a fresh record (Record is
// QelErrorRecord) and returns what f returns.
//
//   FailCodes<QelErrorRecord> codes;
//   const double p = codes.call([&](QelErrorRecord *fail) { return g01eac(tail, x, fail); });
//   bits.add("fail codes", codes.v);
template <class Record>
struct FailCodes {
  std::vector<int> v;
  template <class F>
  auto call(F f) {
    Record rec{};
    if constexpr (std::is_void_v<decltype(f(&rec))>) {
      f(&rec);
      v.push_back(rec.code);
    } else {
      const auto result = f(&rec);
      v.push_back(rec.code);
      return result;
    }
  }
};

}  // namespace qel::testing
