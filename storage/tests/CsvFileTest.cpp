/*
 * Checks how CSV text is composed and how it reaches the disk. Two tables run fields through
 * CsvField and CsvHeaderField, which need no file. The last test appends to real files through
 * TCsvFile and covers failing to create and failing to write.
 */
#include "storage/CsvFile.h"

#include <gtest/gtest.h>

#include "storage/Errors.h"
#include "storage/tests/TestFiles.h"

namespace qel::test {
namespace {

TEST(CsvFile, FieldsAreQuotedWhereTheyNeedIt) {
  // Quoting depends on the delimiter in use: a,b is quoted under a comma but stays bare under a
  // semicolon. An inner quote is doubled.
  const struct {
    const char* field;
    char delimiter;
    const char* written;
  } cases[] = {
      {"Kessel 1/Temperatur [°C]", ',', "Kessel 1/Temperatur [°C]"},
      {"a,b", ',', "\"a,b\""},
      {"a,b", ';', "a,b"},
      {"a;b", ';', "\"a;b\""},
      {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
      {"two\nlines", ',', "\"two\nlines\""},
      {" padded", ',', "\" padded\""},
      {"", ',', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.field, c.delimiter), c.written) << c.field;
}

// Names from a recording in the header: nothing a spreadsheet takes for a
// formula at the start, no control character, and quoted where needed.
TEST(CsvFile, HeaderFieldsAreSafeForSpreadsheets) {
  // std::string rather than const char*, because one case holds a NUL in its middle and needs its
  // length of 10 given.
  const struct {
    std::string field;
    char delimiter;
    std::string written;
  } cases[] = {
      {"Kessel 1/Temperatur [°C]", ',', "Kessel 1/Temperatur [°C]"},
      {"=HYPERLINK(\"http://x\")/s [u]", ',', "\"'=HYPERLINK(\"\"http://x\"\")/s [u]\""},
      {"+1+1/s [u]", ';', "'+1+1/s [u]"},
      {"-2+3/s [u]", ',', "'-2+3/s [u]"},
      {"@SUM(A1)/s [u]", ',', "'@SUM(A1)/s [u]"},
      {"\tx/s [u]", ',', "'\\tx/s [u]"},
      {"\r=1/s [u]", ',', "'\\r=1/s [u]"},
      {"M/=1+1 [u]", ',', "M/=1+1 [u]"},  // not at the start: no formula
      {"M/a\x1B[2Jb [\x07]", ',', "M/a\\x1B[2Jb [\\x07]"},
      {std::string("M/nul\0 [u]", 10), ',', "M/nul\\x00 [u]"},
      {"M/line\nbreak [u]", ',', "M/line\\nbreak [u]"},  // one line, so no quotes needed
      {"M/\xC2\x9B"
       "c1 [u]",
       ',', "M/\\u009Bc1 [u]"},
      {"M/a,b [u]", ',', "\"M/a,b [u]\""},
      {"M/a;b [u]", '\t', "M/a;b [u]"},
      {"", ',', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvHeaderField(c.field, c.delimiter), c.written) << c.written;
}

TEST(CsvFile, WritesWhatWasAppendedAndReportsAFullDisk) {
  TempDir dir;
  {
    TCsvFile csv(dir / "a.csv");
    csv.Append("time,x\r\n");
    for (int i = 0; i < 100000; ++i) csv.Append("2024-03-05 14:07:09.250,1.5\r\n");  // past the buffer
    csv.Close();
  }
  const Bytes bytes = ReadAll(dir / "a.csv");
  // The heading takes 8 bytes; each data line takes 23 for the time, 1 comma, 3 for the value and
  // 2 for CR LF.
  EXPECT_EQ(bytes.size(), 8u + 100000u * 29u);

  // Writes to /dev/full fail as on a full disk. Either an Append or Close may meet the error
  // first, so both stand inside the expectation.
  TCsvFile full("/dev/full");
  EXPECT_THROW(
      {
        for (int i = 0; i < 20000; ++i) full.Append("2024-03-05 14:07:09.250,1.5\r\n");
        full.Close();
      },
      EWriteError);
  EXPECT_THROW(TCsvFile(dir / "no/such/folder.csv"), EFCreateError);
}

}  // namespace
}  // namespace qel::test
