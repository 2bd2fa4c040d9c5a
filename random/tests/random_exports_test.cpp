// The chapter's exports, called through the stand-in host as the
// interpreter calls them.  libqel.dl keeps its own generator state, so the
// values are compared with the reference streams.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "random/qel_random.h"
#include "random/tests/random_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

using qel::random_reference::kSeededStreams;

// Calls the random chapter's exports through the host library handle, packing each zu::ArgList in
// the order the interpreter uses. Results are checked against the reference seeded streams,
// against direct library calls on twin generator states, and against the reports collected by a
// script handler. Tests that depend on stream position reseed first with seed. After each call,
// read() checks how many arguments the export consumed, including exports that have no routine
// behind them. The last test compares the exported g05 symbols with the chapter's list of
// routines.
zu::Library &lib() { return qel::testing::library(); }

// Draws one uniform with an empty argument list; consecutive calls advance the same library state,
// so each call returns the next value of the stream.
double next_uniform() {
  zu::ArgList none;
  return lib().call<double>("g05cac_zudl", none);
}

// Reseeds the basic generator from one int; after seed(1) the draws follow kSeededStreams[0] from
// its first value.
void seed(int s) {
  zu::ArgList args;
  args.i32(s);
  lib().call<void>("g05cbc_zudl", args);
}

TEST(RandomExports, SeedDrawAndVariates) {
  // After seed(1) the first two draws are u[0] and u[1], so the vector call below continues at
  // u[2].
  seed(1);
  const double *u = kSeededStreams[0].values;
  EXPECT_EQ(next_uniform(), u[0]);
  EXPECT_EQ(next_uniform(), u[1]);
  double x[3];
  zu::ArgList fac;
  // Two doubles, a count of 3 and the output array; with 0.0 and 1.0 the three values equal u[2]
  // to u[4] unchanged, and all four arguments must be read.
  fac.f64(0.0).f64(1.0).i32(3).ptr(x);
  lib().call<void>("g05fac_zudl", fac);
  EXPECT_EQ(fac.read(), 4);
  EXPECT_EQ(x[0], u[2]);
  EXPECT_EQ(x[2], u[4]);
  zu::ArgList dac;
  dac.f64(2.0).f64(5.0);
  // Linear interpolation between 2 and 5 at u[5]; for example, u[5] = 0.5 would give 3.5.
  EXPECT_EQ(lib().call<double>("g05dac_zudl", dac), (1 - u[5]) * 2 + u[5] * 5);
  zu::ArgList dyc;
  dyc.i32(1).i32(6);
  // An int from 1 to 6 taken from u[6] as 1 + floor(u[6] * 6), so u[6] = 0.5 gives 4.
  EXPECT_EQ(lib().call<int>("g05dyc_zudl", dyc), 1 + static_cast<int>(u[6] * 6));
  // Reseeding restarts the stream, so the g05ddc value can be pinned to a constant that does not
  // depend on the draws above.
  seed(1);
  zu::ArgList ddc;
  ddc.f64(0.0).f64(1.0);
  EXPECT_NEAR(lib().call<double>("g05ddc_zudl", ddc), -0.2599295144, 1e-10);
  zu::ArgList dbc;
  dbc.f64(1.0);
  // For g05dbc with argument 1.0 only the sign of the result is checked.
  EXPECT_GT(lib().call<double>("g05dbc_zudl", dbc), 0.0);
}

TEST(RandomExports, ThreadStatePointersAndSaveRestore) {
  // status starts at 7, so reading 0 shows that g05caz wrote it; the four pointers start null and
  // must be filled in.
  int status = 7, *words = nullptr;
  double *pair = nullptr, *scale = nullptr;
  QelRandomBatch *batch = nullptr;
  zu::ArgList caz;
  caz.ptr(&status).ptr(&words).ptr(&pair).ptr(&batch).ptr(&scale);
  lib().call<void>("g05caz_zudl", caz);
  EXPECT_EQ(status, 0);
  ASSERT_NE(words, nullptr);
  // The fetched pointers are read after seed(5), so they show the state that seeding leaves
  // behind: a scale of 256 and batch position 1.
  seed(5);
  EXPECT_EQ(*scale, 256.0);
  EXPECT_EQ(batch->pos, 1);
  int istate[9];
  double xstate[4];
  zu::ArgList cfc;
  cfc.ptr(istate).ptr(xstate);
  // Saves the generator state into istate and xstate; the two uniforms drawn next are what the
  // restore must replay.
  lib().call<void>("g05cfc_zudl", cfc);
  const double a = next_uniform(), b = next_uniform();
  // Restore with a script handler: swapped during the call, called with the
  // success report, written back afterwards.
  auto handler = std::make_unique<qel::testing::ScriptHandler>();
  std::vector<std::pair<int, std::string>> &calls = handler->calls;
  QelErrorRecord rec{};
  rec.handler = handler->as<QelErrorHandler>();
  zu::ArgList cgc;
  cgc.ptr(istate).ptr(xstate).ptr(&rec);
  lib().call<void>("g05cgc_zudl", cgc);
  EXPECT_EQ(rec.handler, handler->as<QelErrorHandler>());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(0, std::string("g05cgc")));
  // The restored state gives exactly the two draws that followed the save.
  EXPECT_EQ(next_uniform(), a);
  EXPECT_EQ(next_uniform(), b);
  // A corrupt state reaches the handler with QE_STATE_CORRUPT.
  istate[0] += 1;
  calls.clear();
  zu::ArgList bad;
  bad.ptr(istate).ptr(xstate).ptr(&rec);
  // The changed first word makes the saved state fail validation; the code is both reported to the
  // handler and left in rec.code.
  lib().call<void>("g05cgc_zudl", bad);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, QE_STATE_CORRUPT);
  EXPECT_EQ(rec.code, QE_STATE_CORRUPT);
  // Permutation and sample with the same handler.
  calls.clear();
  int idx[3] = {1, 2, 3};
  zu::ArgList ehc;
  ehc.ptr(idx).i32(0).ptr(&rec);
  // A length of 0 is refused: the handler gets QE_INT_ARG_LT with the routine name in upper case,
  // unlike the lower-case name in a success report.
  lib().call<void>("g05ehc_zudl", ehc);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(static_cast<int>(QE_INT_ARG_LT), std::string("G05EHC")));
  calls.clear();
  const int ia[3] = {4, 5, 6};
  int iz[2];
  zu::ArgList ejc;
  // Asks for 2 of the 3 values in ia; all five arguments are read and the handler receives only
  // the success report.
  ejc.ptr(ia).i32(3).ptr(iz).i32(2).ptr(&rec);
  lib().call<void>("g05ejc_zudl", ejc);
  EXPECT_EQ(ejc.read(), 5);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(0, std::string("g05ejc")));
  handler.reset();
  // The count of bad interpreter uses must still be zero after all the handler calls above.
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(RandomExports, SeededGenerators) {
  // g05kbc takes igen and iseed by pointer and sets up the state; g05kac then draws from it, and
  // the draw is matched bit for bit with a fixed value.
  int igen = 0, iseed[4] = {1, 0, 0, 0};
  zu::ArgList kbc;
  kbc.ptr(&igen).ptr(iseed);
  lib().call<void>("g05kbc_zudl", kbc);
  zu::ArgList kac;
  kac.i32(igen).ptr(iseed);
  EXPECT_EQ(lib().call<double>("g05kac_zudl", kac), 0.38537207475475027);
  // igen is passed by pointer; the test pins the value that g05kcc leaves in it.
  igen = 280;
  zu::ArgList kcc;
  kcc.ptr(&igen).ptr(iseed);
  lib().call<void>("g05kcc_zudl", kcc);
  EXPECT_EQ(igen, 7);
  zu::ArgList ccc;
  lib().call<void>("g05ccc_zudl", ccc);
  EXPECT_EQ(ccc.started(), 0);  // no arguments: the list is not opened
}

TEST(RandomExports, ExportsWithoutARoutineReadTheirArguments) {
  struct Absent {
    const char *name;
    int words;
  };
  // Each export here has no routine behind it: it still consumes every argument, returns zero and
  // writes nothing, as the unchanged rec.code of 9 and x[0] of 5 show.
  zu::ArgList cxc;
  lib().call<void>("g05cxc_zudl", cxc);
  EXPECT_EQ(cxc.read(), 0);
  zu::ArgList dfc;
  dfc.f64(1).f64(2);
  EXPECT_EQ(lib().call<double>("g05dfc_zudl", dfc), 0.0);
  EXPECT_EQ(dfc.read(), 2);
  QelErrorRecord rec{};
  rec.code = 9;
  zu::ArgList dgc;
  dgc.f64(1).f64(2).ptr(&rec);
  EXPECT_EQ(lib().call<double>("g05dgc_zudl", dgc), 0.0);
  EXPECT_EQ(dgc.read(), 3);
  EXPECT_EQ(rec.code, 9);
  zu::ArgList drc;
  drc.f64(1).i32(2);
  EXPECT_EQ(lib().call<int>("g05drc_zudl", drc), 0);
  EXPECT_EQ(drc.read(), 2);
  double x[2] = {5, 5};
  zu::ArgList fdc;
  fdc.f64(1).f64(2).i32(2).ptr(x);
  lib().call<void>("g05fdc_zudl", fdc);
  EXPECT_EQ(fdc.read(), 4);
  EXPECT_EQ(x[0], 5);
}

// The seeded variate exports: each copies its arguments at the routine's
// sizes and gives the values of a direct call from the same state.
TEST(RandomExports, SeededVariates) {
  struct Call {
    const char *name;
    std::vector<double> reals;  // leading double arguments
    std::vector<int> ints;      // then the int arguments before x
  };
  const Call calls[] = {
      {"g05lac", {1.0, 2.0}, {5}},      {"g05lkc", {0.0, 1.0}, {5}},    {"g05lbc", {}, {3, 5}},
      {"g05lcc", {}, {3, 5}},           {"g05ldc", {}, {2, 3, 5}},      {"g05lec", {0.5, 3.0}, {5}},
      {"g05lfc", {2.0, 1.5}, {5}},      {"g05lgc", {-1.0, 1.0}, {5}},   {"g05lhc", {0.0, 2.0, 0.5}, {5}},
      {"g05ljc", {2.0}, {5}},           {"g05llc", {0.0, 1.0}, {5}},    {"g05lmc", {1.5, 2.0}, {5}},
      {"g05lnc", {0.0, 1.0}, {5}},      {"g05lpc", {2.0}, {5}},
  };
  for (const Call &c : calls) {
    SCOPED_TRACE(c.name);
    // Two fixtures seeded the same way: the export consumes hosted and the library call consumes
    // direct, so equal outputs and equal final states show the arguments were passed unchanged.
    qel::testing::SeededAt<1, 11, 12, 13, 14> hosted, direct;
    const int igen = hosted.igen;
    int *iseed = hosted.iseed, *direct_seed = direct.iseed;
    double x[5] = {}, y[5] = {};
    QelErrorRecord rec{};
    zu::ArgList args;
    for (double r : c.reals) args.f64(r);
    for (int i : c.ints) args.i32(i);
    // Every export ends with x, igen, iseed and the record, so it reads four arguments after the
    // leading ones; for g05lhc that is 3 + 1 + 4 = 8.
    args.ptr(x).i32(igen).ptr(iseed).ptr(&rec);
    lib().call<void>((std::string(c.name) + "_zudl").c_str(), args);
    EXPECT_EQ(args.read(), static_cast<int>(c.reals.size() + c.ints.size()) + 4);
    EXPECT_EQ(rec.code, 0);
    const std::string n = c.name;
    const double *r = c.reals.data();
    const int *k = c.ints.data();
    // The last int in each table entry is the count 5, which the direct calls pass as a literal;
    // only the ints before it (k[0], or k[0] and k[1]) are passed from the table, with a null
    // record.
    if (n == "g05lac") g05lac(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lkc") g05lkc(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lbc") g05lbc(k[0], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lcc") g05lcc(k[0], 5, y, igen, direct_seed, nullptr);
    if (n == "g05ldc") g05ldc(k[0], k[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lec") g05lec(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lfc") g05lfc(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lgc") g05lgc(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lhc") g05lhc(r[0], r[1], r[2], 5, y, igen, direct_seed, nullptr);
    if (n == "g05ljc") g05ljc(r[0], 5, y, igen, direct_seed, nullptr);
    if (n == "g05llc") g05llc(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lmc") g05lmc(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lnc") g05lnc(r[0], r[1], 5, y, igen, direct_seed, nullptr);
    if (n == "g05lpc") g05lpc(r[0], 5, y, igen, direct_seed, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(x[i], y[i]);
    EXPECT_TRUE(same_state(hosted, direct));
  }
  // Bernoulli: an int result; p = 1 gives 1.
  int iseed[4] = {1, 0, 0, 0};
  QelErrorRecord rec{};
  zu::ArgList kec;
  kec.f64(1.0).i32(0).ptr(iseed).ptr(&rec);
  EXPECT_EQ(lib().call<int>("g05kec_zudl", kec), 1);
  // Four arguments are read: the probability, igen, iseed and the record.
  EXPECT_EQ(kec.read(), 4);
  // A failure reaches a script handler through the trampoline; the record
  // holds the script's handler again afterwards.
  double x[2];
  rec = qel::testing::report_through_script<QelErrorRecord>(QE_REAL, "g05lpc", [&](QelErrorRecord *record) {
    zu::ArgList lpc;
    lpc.f64(-1.0).i32(2).ptr(x).i32(0).ptr(iseed).ptr(record);
    lib().call<void>("g05lpc_zudl", lpc);
  });
  // A negative first argument breaks the vk > 0 constraint quoted in the message; errnum 1 and the
  // text are read back from the returned record.
  EXPECT_EQ(rec.errnum, 1);
  EXPECT_STREQ(rec.message, "QE_REAL:\n    On entry, vk = -0.10000E+01.\nConstraint: vk > 0.0.");
}

// The chapter's whole export set: every routine of the chapter and the
// entry points without a routine are exported, and nothing else
// under the chapter's prefix.
TEST(RandomExports, ChapterExportSet) {
  // Each of these names must be exported with the _zudl suffix.
  const std::set<std::string> chapter = {
    "g05cac", "g05caz", "g05cbc", "g05ccc", "g05cfc", "g05cgc", "g05cxc", "g05dac", "g05dbc", "g05ddc", "g05dfc",
    "g05dgc", "g05drc", "g05dyc", "g05eac", "g05ecc", "g05edc", "g05ehc", "g05ejc", "g05exc", "g05eyc", "g05ezc",
    "g05fac", "g05fdc", "g05fec", "g05ffc", "g05hac", "g05hkc", "g05hlc", "g05hmc", "g05kac", "g05kbc", "g05kcc",
    "g05kec", "g05lac", "g05lbc", "g05lcc", "g05ldc", "g05lec", "g05lfc", "g05lgc", "g05lhc", "g05ljc", "g05lkc",
    "g05llc", "g05lmc", "g05lnc", "g05lpc", "g05lqc", "g05lzc", "g05mac", "g05mbc", "g05mcc", "g05mdc", "g05mec",
    "g05mjc", "g05mkc", "g05mlc", "g05mrc", "g05mzc", "g05nac", "g05nbc", "g05pac", "g05pcc", "g05qac", "g05qbc",
    "g05qdc", "g05yac"};
  std::set<std::string> exported;
  // rfind from position 0 is a prefix test, so exports of other chapters are ignored while any
  // extra g05 symbol fails the comparison.
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g05", 0) == 0) exported.insert(name);
  std::set<std::string> expected;
  for (const std::string &name : chapter) expected.insert(name + "_zudl");
  // The count catches a name dropped from or duplicated in the list, which building the set would
  // otherwise hide.
  EXPECT_EQ(chapter.size(), 68u);
  EXPECT_EQ(exported, expected);
}

}  // namespace QEL_UNITY_ID
}  // namespace
