// A CSV file written as a stream: fields quoted by RFC 4180 where they need
// it, lines ended by CR LF, bytes buffered and written in large pieces, so
// that memory does not depend on the file's size.
//
// Thread affinity: none inside; one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qel {

class TCsvFile {
 public:
  // Creates (replaces) the file. Throws EFCreateError with the system's reason.
  explicit TCsvFile(const std::string& sFileName);
  // Closes quietly when Close was not called (what was buffered is written
  // if it can be); never throws.
  ~TCsvFile();
  TCsvFile(const TCsvFile&) = delete;
  TCsvFile& operator=(const TCsvFile&) = delete;

  // Appends raw text; throws EWriteError when a write fails.
  void Append(std::string_view sText);
  // Writes what is buffered and closes the file; throws EWriteError (full
  // disk, failed close). Idempotent after success.
  void Close();

 private:
  void Flush();

  std::string FFileName;
  int FFd = -1;
  std::string FBuffer;
};

// sField as one CSV field: in double quotes, with quotes doubled, when it
// holds the delimiter, a quote, CR or LF (or starts or ends with a blank);
// else as it is.
std::string CsvField(std::string_view sField, char cDelimiter);

// A header field made of names from a recording (module, sensor, unit), safe
// for spreadsheets: a field whose first character is = + - @ TAB or CR,
// which a spreadsheet would take for a formula, starts with a single quote
// ('=A1 shows as =A1); every control character is written as a visible
// escape (EscapeControls: \t, \x1B, \u009B, ...); then quoted as CsvField
// does. Only for names: the data fields hold numbers written by us.
std::string CsvHeaderField(std::string_view sField, char cDelimiter);

// The shortest text that reads back as the same 32-bit float, with cDecimal
// as the decimal separator; "NaN", "inf", "-inf" for those values.
void AppendFloatText(std::string& sLine, float value, char cDecimal);

}  // namespace qel
