// The worker failure protocol: IFAIL rules, the coded error record written
// and read back, the length check of character arguments and the copy
// between row-major and column-major storage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "foundation/worker.h"

namespace {
namespace QEL_UNITY_ID {

using qel::CodedErrorHead;
using qel::CodedErrorValues;

TEST(WorkerProtocol, IfailRules) {
  struct Case {
    int ifail;
    bool prints, soft;
  };
  const Case cases[] = {
      {1, false, true},  {-1, true, true},  {0, true, false},   {-13, true, false}, {21, true, true},
      {10, true, false}, {2, false, false}, {11, true, true},   {100, false, false}, {111, true, true},
      {110, true, false}, {-2, false, false}, {-11, false, true}, {9, false, false},  {91, true, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qel::qel_ifail_prints(c.ifail), c.prints) << c.ifail;
    EXPECT_EQ(qel::qel_ifail_is_soft(c.ifail), c.soft) << c.ifail;
  }
}

// What a by-reference worker leaves in its record after a successful call:
// "NONE", 195 blanks and the NUL in the 200th place.
TEST(WorkerProtocol, RecordAfterSuccess) {
  char buffer[210];
  std::memset(buffer, '#', sizeof buffer);
  qel::qel_coded_error_start(buffer, 200);
  qel::qel_coded_error_finish(buffer);
  EXPECT_EQ(std::string(buffer), "NONE" + std::string(195, ' '));
  EXPECT_EQ(buffer[199], '\0');
  EXPECT_EQ(std::string(buffer + 200, 10), std::string(10, '#'));  // nothing past the record
}

TEST(WorkerProtocol, CodedRecordOfTheCosineIntegral) {
  qel::QelCodedError errbuf = {};
  qel::qel_coded_error_start(errbuf, qel::kCodedErrorLength);
  qel::qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,1P,E12.4)", {"S13ACF", 1, 99999, 1, -2.0});
  qel::qel_coded_error_finish(errbuf);
  const std::string text = "S13ACF     1 99999     1  -2.0000E+00";
  EXPECT_EQ(std::string(errbuf), text + std::string(199 - text.size(), ' '));

  CodedErrorHead head{};
  ASSERT_TRUE(qel::qel_coded_error_read_head(errbuf, &head));
  EXPECT_STREQ(head.name, "S13ACF");
  EXPECT_EQ(head.ierror, 1);
  EXPECT_EQ(head.message, 99999);

  CodedErrorValues values{};
  EXPECT_EQ(qel::qel_coded_error_read_values(errbuf, 1, &values), 5);
  EXPECT_EQ(values.count, 1);
  EXPECT_STREQ(values.value[0], "-2.0000E+00");
}

TEST(WorkerProtocol, TwoValuesReadBackAsWords) {
  qel::QelCodedError errbuf = {};
  qel::qel_coded_error_start(errbuf, qel::kCodedErrorLength);
  qel::qel_coded_error_write(errbuf, "(A,3(1X,I5),1X,E13.5,1X,I16)", {"G01XXF", 2, 99998, 2, 1.0e-300, 42});
  CodedErrorValues values{};
  EXPECT_EQ(qel::qel_coded_error_read_values(errbuf, 2, &values), 6);
  EXPECT_STREQ(values.value[0], "0.10000-299");
  EXPECT_STREQ(values.value[1], "42");
  // Asking for more values than the record holds reads fewer items.
  EXPECT_EQ(qel::qel_coded_error_read_values(errbuf, 3, &values), 6);
  // "NONE" and blanks is not a failure record.
  qel::qel_coded_error_start(errbuf, qel::kCodedErrorLength);
  CodedErrorHead head{};
  EXPECT_FALSE(qel::qel_coded_error_read_head(errbuf, &head));
}

TEST(WorkerProtocol, LongTextIsCutAtTheEndOfTheRecord) {
  char buffer[260];
  std::memset(buffer, '#', sizeof buffer);
  qel::qel_coded_error_start(buffer, 200);
  const std::string name(300, 'x');
  qel::qel_coded_error_write(buffer, "(A,3(1X,I5),1X,A,1X,I16)", {"X04ACF", 4, 99996, 2, name, 10});
  EXPECT_EQ(buffer[199], '\0');
  EXPECT_EQ(std::strlen(buffer), 199u);
  EXPECT_EQ(std::string(buffer + 200, 60), std::string(60, '#'));
}

TEST(WorkerProtocolDeathTest, ShortRecordEndsTheProcess) {
  char buffer[200];
  EXPECT_EXIT(qel::qel_coded_error_start(buffer, 199), ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=199 shorter than dummy arg LEN=200");
  EXPECT_EXIT(qel::qel_check_char_length(0, 1), ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=0 shorter than dummy arg LEN=1");
}

TEST(WorkerProtocol, LongEnoughCharacterArgumentsPass) {
  qel::qel_check_char_length(1, 1);
  qel::qel_check_char_length(13, 6);
  char buffer[300];
  qel::qel_coded_error_start(buffer, 300);
  EXPECT_EQ(std::string(buffer, 4), "NONE");
}

TEST(WorkerProtocol, TrimmedLengthOfCharacterArguments) {
  EXPECT_EQ(qel::qel_trimmed_length("INFO  ", 6), 4u);
  EXPECT_EQ(qel::qel_trimmed_length("INFO  x", 6), 4u);  // only the given length counts
  EXPECT_EQ(qel::qel_trimmed_length(" A ", 3), 2u);      // leading blanks stay
  EXPECT_EQ(qel::qel_trimmed_length("    ", 4), 0u);
  EXPECT_EQ(qel::qel_trimmed_length("abc", 0), 0u);
  EXPECT_EQ(qel::qel_trimmed_length("abc", -3), 0u);
  EXPECT_EQ(qel::qel_trimmed_length(nullptr, 5), 0u);
}

TEST(WorkerProtocol, TransposeCopy) {
  // 2 rows, 3 columns, row stride 4 (one padding element per row).
  const double a[] = {1, 2, 3, -1, 4, 5, 6, -1};
  std::vector<double> b(9, 0.0);
  qel::qel_transpose_copy(3, 2, a, 4, b.data(), 3);  // column stride 3: one spare per column
  EXPECT_EQ(b, (std::vector<double>{1, 4, 0, 2, 5, 0, 3, 6, 0}));
  // And back, with the roles exchanged.
  std::vector<double> back(8, -7.0);
  qel::qel_transpose_copy(2, 3, b.data(), 3, back.data(), 4);
  EXPECT_EQ(back, (std::vector<double>{1, 2, 3, -7, 4, 5, 6, -7}));
  // Empty shapes write nothing.
  std::vector<double> untouched(4, 9.0);
  qel::qel_transpose_copy(0, 2, a, 4, untouched.data(), 2);
  qel::qel_transpose_copy(2, 0, a, 4, untouched.data(), 2);
  EXPECT_EQ(untouched, std::vector<double>(4, 9.0));
}

}  // namespace QEL_UNITY_ID
}  // namespace
