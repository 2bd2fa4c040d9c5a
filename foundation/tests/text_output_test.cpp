// Text output: x04bay and x04bah, the console guard, and the two text
// helpers.  Expected texts are worked out by hand from the layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text_output.h"
#include "platform/console.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::TempDir;
using qel::testing::read_file;

namespace fs = std::filesystem;

// --- qel_nonblank_range ------------------------------------------------------

TEST(NonblankRange, FirstAndLastNonBlankPositions) {
  // first and last are 1-based positions, 0 for both when nothing is non-blank; length 0 scans to
  // the NUL and a positive length scans only that many characters, so "  ab c  " gives 3 and 6 and
  // "ab   cd" with 4 gives 1 and 2.
  struct Case {
    const char *text;
    int length;
    int first, last;
  } cases[] = {
      {"  ab c  ", 0, 3, 6},  // two blanks, two letters, a blank, a letter, two blanks
      {"   a", 0, 4, 4},
      {"x", 0, 1, 1},
      {"    ", 0, 0, 0},
      {"", 0, 0, 0},
      {"ab   cd", 4, 1, 2},  // only the first four characters count
      {"   xy", 3, 0, 0},
  };
  for (const Case &c : cases) {
    // Starting at -1 makes an output left unwritten fail, since every expected value is 0 or more.
    int first = -1, last = -1;
    qel::qel_nonblank_range(c.text, &first, &last, c.length);
    EXPECT_EQ(first, c.first) << '"' << c.text << "\" length " << c.length;
    EXPECT_EQ(last, c.last) << '"' << c.text << "\" length " << c.length;
  }
}

// Only ' ' is blank: in " \t " the tab at position 2 is both the first and the last non-blank
// character.
TEST(NonblankRange, OnlyTheSpaceCountsAsBlank) {
  int first = 0, last = 0;
  qel::qel_nonblank_range(" \t ", &first, &last, 0);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
}

// --- qel_ordinal_suffix ------------------------------------------------------

TEST(OrdinalSuffix, SuffixByLastTwoDigits) {
  // The suffix follows the last two digits: 11 to 13 and 111 to 113 take -th though they end in 1,
  // 2 or 3, while 2147483641 ends in 41 and takes -st.
  struct Case {
    int n;
    const char *suffix;
  } cases[] = {{1, "-st"},   {21, "-st"},  {101, "-st"}, {2, "-nd"},   {52, "-nd"},
               {122, "-nd"}, {3, "-rd"},   {1003, "-rd"}, {4, "-th"},  {11, "-th"},
               {12, "-th"},  {13, "-th"},  {111, "-th"}, {112, "-th"}, {113, "-th"},
               {1000, "-th"}, {2147483647, "-th"}, {2147483641, "-st"}};
  for (const Case &c : cases) {
    // A three-character suffix and its NUL fill buf[0] to buf[3], so a '#' still at buf[4] shows
    // nothing went past them.
    char buf[6] = {'x', 'x', 'x', 'x', '#', '\0'};
    qel::qel_ordinal_suffix(c.n, buf, 3);
    EXPECT_STREQ(buf, c.suffix) << c.n;
    EXPECT_EQ(buf[4], '#') << "wrote past its four bytes for " << c.n;
  }
}

TEST(OrdinalSuffix, NonPositiveLeavesTheBufferAlone) {
  // For zero and negative n the buffer still reads "abc" afterwards.
  for (int n : {0, -1, -21}) {
    char buf[4] = {'a', 'b', 'c', '\0'};
    qel::qel_ordinal_suffix(n, buf, 3);
    EXPECT_STREQ(buf, "abc") << n;
  }
}

// --- x04bah ------------------------------------------------------------------

TEST(X04bah, WritesTheLineWithoutTrailingBlanks) {
  // result counts the bytes written, newline included: "abc   " gives "abc\n" and 4; length caps
  // the text, so "abc" with 2 gives "ab\n" and 3, and an all-blank line still gets its newline.
  struct Case {
    const char *text;
    int length;
    const char *written;
    int result;
  } cases[] = {
      {"abc   ", 6, "abc\n", 4},
      {"      ", 6, "\n", 1},
      {"abc", 2, "ab\n", 3},
      {"abc", 0, "\n", 1},
      {" a b ", 5, " a b\n", 5},     // leading and inner blanks stay
      {"ab", 10, "ab\n", 3},         // the NUL ends the text before the length
      {"a%db", 4, "a%db\n", 5},      // not a format
  };
  for (const Case &c : cases) {
    // Each case writes to a fresh temporary file and reads it back, so the exact bytes are
    // compared; ierr starts at -1 so success must set it to 0.
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int ierr = -1;
    int r = x04bah(f, c.text, c.length, &ierr);
    std::rewind(f);
    char got[64] = {};
    size_t n = std::fread(got, 1, sizeof got - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(got, n), c.written) << '"' << c.text << "\" " << c.length;
    EXPECT_EQ(r, c.result) << '"' << c.text << "\" " << c.length;
    EXPECT_EQ(ierr, 0);
  }
}

TEST(X04bah, AFailedWriteSetsTheFlagAndReturnsMinusOne) {
#if defined(_WIN32)
  std::FILE *f = std::fopen("NUL", "r");  // a stream that cannot be written
#else
  std::FILE *f = std::fopen("/dev/null", "r");  // a stream that cannot be written
#endif
  ASSERT_NE(f, nullptr);
  // ierr starts at 0 so only the failed write can make it 1.
  int ierr = 0;
  EXPECT_EQ(x04bah(f, "abc", 3, &ierr), -1);
  EXPECT_EQ(ierr, 1);
  std::fclose(f);
}

TEST(X04bah, ThroughTheHostWritesButHandsBackNoCount) {
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  int ierr = -1;
  // The arguments are packed into an ArgList and passed to the exported x04bah_zudl; read() then
  // equals the number of arguments pushed, as with 2 for x04bay_zudl.
  zu::ArgList args;
  args.ptr(f).str("xyz  ").i32(5).ptr(&ierr);
  qel::testing::library().call<void>("x04bah_zudl", args);
  EXPECT_EQ(args.read(), 4);
  EXPECT_EQ(args.ended(), 1);
  std::rewind(f);
  char got[16] = {};
  size_t n = std::fread(got, 1, sizeof got - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(got, n), "xyz\n");
  EXPECT_EQ(ierr, 0);
}

// --- the console ---------------------------------------------------------------

TEST(Console, FirstCallSetsTheFlagAndLeavesTheStreams) {
  // Clears the flag and the request count, which earlier tests in the process may have set, so the
  // next call is the first.
  qel::platform::reset_console_for_tests();
  EXPECT_FALSE(qel::platform::console_flag());
  qel::qel_ensure_console();
  EXPECT_TRUE(qel::platform::console_flag());
  EXPECT_EQ(qel::platform::console_requests(), 1);
  // The process has its standard streams: the request is refused and the
  // library's streams stay where they were.
  EXPECT_EQ(qel::qel_stdout(), stdout);
  EXPECT_EQ(qel::qel_stderr(), stderr);
  qel::qel_ensure_console();
  qel::qel_ensure_console();
  EXPECT_EQ(qel::platform::console_requests(), 1);
}

TEST(Console, ConcurrentFirstCallersAskOnce) {
  qel::platform::reset_console_for_tests();
  // Each thread counts itself in and spins until all eight have, so their calls overlap; one
  // request and eight threads seeing the flag show the later callers waited for the first.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  std::atomic<int> saw_flag{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < 8) {
      }
      qel::qel_ensure_console();
      // Every caller returns only once the first run has finished.
      if (qel::platform::console_flag()) saw_flag.fetch_add(1);
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(qel::platform::console_requests(), 1);
  EXPECT_EQ(saw_flag.load(), 8);
}

// --- x04bay ------------------------------------------------------------------

TEST(X04bay, StandardOutputWithoutNewlineAndConsoleOnce) {
  qel::platform::reset_console_for_tests();
  // A null file name sends the text to standard output with no newline added and "%s" printed as
  // it stands; only the first of the two calls requests the console.
  qel::testing::Capture cap(STDOUT_FILENO);
  x04bay(nullptr, "ab");
  x04bay(nullptr, "c%sd");
  EXPECT_EQ(cap.text(), "abc%sd");
  EXPECT_TRUE(qel::platform::console_flag());
  EXPECT_EQ(qel::platform::console_requests(), 1);
}

TEST(X04bay, NamedFileIsAppendedTo) {
  TempDir dir;
  // Each call appends rather than truncating, so after the third the file reads "a\nb\nc".
  std::string path = dir.file("out.txt");
  x04bay(path.c_str(), "a\n");
  x04bay(path.c_str(), "b\n");
  EXPECT_EQ(read_file(path), "a\nb\n");
  x04bay(path.c_str(), "c");
  EXPECT_EQ(read_file(path), "a\nb\nc");
}

TEST(X04bay, AFileDoesNotMakeTheConsole) {
  qel::platform::reset_console_for_tests();
  TempDir dir;
  x04bay(dir.file("f").c_str(), "x");
  // Writing to a named file leaves the console alone: the flag cleared by the reset is still
  // false.
  EXPECT_FALSE(qel::platform::console_flag());
}

TEST(X04bay, ThroughTheHost) {
  TempDir dir;
  std::string path = dir.file("host.txt");
  {
    // The file already holds "earlier\n", so its survival shows the host call appends, and the '%'
    // shows the text is not used as a format.
    std::ofstream pre(path);
    pre << "earlier\n";
  }
  zu::ArgList args;
  args.str(path.c_str()).str("100%\n");
  qel::testing::library().call<void>("x04bay_zudl", args);
  EXPECT_EQ(args.read(), 2);
  EXPECT_EQ(read_file(path), "earlier\n100%\n");
}

using X04bayDeathTest = ::testing::Test;

TEST(X04bayDeathTest, UnopenableFileEndsTheProcess) {
  // Each call runs in a child process that must exit with status 1 after writing exactly that
  // message, file name included, even when empty.
  EXPECT_EXIT(x04bay("", "x"), ::testing::ExitedWithCode(1), "^Unable To Open Output File: \n$");
  EXPECT_EXIT(x04bay("/nonexistent_qel_dir/f.txt", "x"), ::testing::ExitedWithCode(1),
              "^Unable To Open Output File: /nonexistent_qel_dir/f.txt\n$");
}

TEST(X04bayDeathTest, FailedFileWriteEndsTheProcess) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no full device (/dev/full) that a file can be opened on";
#endif
  // A text longer than the stream's buffer is written at once, and a full
  // device refuses it.
  std::string big(1 << 17, 'x');
  // 1 << 17 is 131072 bytes; /dev/full opens but fails every write, so the error comes from the
  // write, not the close.
  EXPECT_EXIT(x04bay("/dev/full", big.c_str()), ::testing::ExitedWithCode(1),
              "^Unable To Write to the Output File: /dev/full\n$");
}

TEST(X04bayDeathTest, FailedCloseEndsTheProcess) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no full device (/dev/full) that a file can be opened on";
#endif
  // A short text stays in the buffer until the close, which then fails.
  EXPECT_EXIT(x04bay("/dev/full", "x"), ::testing::ExitedWithCode(1),
              "^Unable To Close the Output File: /dev/full\n$");
}

TEST(X04bayDeathTest, FailedWriteToStandardOutputEndsTheProcess) {
  std::string big(1 << 17, 'x');
  // refuse_writes runs inside the death test's child, so the test process keeps a working standard
  // output.
  EXPECT_EXIT(
      {
        qel::testing::refuse_writes(STDOUT_FILENO);
        x04bay(nullptr, big.c_str());
      },
      ::testing::ExitedWithCode(1), "^Unable To Write to the stdout\n$");
}

// --- the x02 and x04 exports ---------------------------------------------------

TEST(X02X04Exports, AllTwentyFiveAreInTheLibrary) {
  // Three x02 and twenty-two x04 names, each ending in _zudl; the assert keeps the literal list at
  // 25.
  const std::set<std::string> expected = {
      "x02ajc_zudl", "x02akc_zudl", "x02alc_zudl",                                  // x02
      "x04aaf_f_zudl", "x04bah_zudl", "x04bay_zudl", "x04bbc_zudl", "x04bcc_zudl",  // x04
      "x04bcz_zudl", "x04bdc_zudl", "x04cac_zudl", "x04cbc_zudl", "x04ccc_zudl",
      "x04cdc_zudl", "x04cec_zudl", "x04cfc_zudl", "x04dac_zudl", "x04dbc_zudl",
      "x04dcc_zudl", "x04ddc_zudl", "x04dec_zudl", "x04dfc_zudl", "x04mac_zudl",
      "x04mbc_zudl", "x04mcc_zudl"};
  ASSERT_EQ(expected.size(), 25u);
  std::set<std::string> found;
  // rfind(prefix, 0) == 0 tests for the prefix, so every exported x02 or x04 symbol is compared:
  // one missing or extra fails, while other exports are ignored.
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("x02", 0) == 0 || name.rfind("x04", 0) == 0) found.insert(name);
  EXPECT_EQ(found, expected);
}

}  // namespace QEL_UNITY_ID
}  // namespace
