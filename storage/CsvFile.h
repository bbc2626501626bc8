// A CSV file written as a stream: fields quoted by RFC 4180 where they need
// it, lines ended by CR LF, bytes buffered and written in large pieces, so
// that memory does not depend on the file's size. Written under a hidden name
// and moved to its name at Close (TOutputFile), so that the name holds either
// what it held before or the whole file.
//
// Thread affinity: none inside; one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "storage/OutputFile.h"

namespace qel {

class TCsvFile {
 public:
  // Creates the file under its hidden name. Throws EFCreateError with the
  // system's reason.
  explicit TCsvFile(const std::string& sFileName);
  // Closes quietly when neither Close nor Abandon was called (what was
  // buffered is written and the file moved to its name if that all
  // succeeds, else it is removed); never throws.
  ~TCsvFile();
  TCsvFile(const TCsvFile&) = delete;
  TCsvFile& operator=(const TCsvFile&) = delete;

  // Appends raw text; throws EWriteError when a write fails.
  void Append(std::string_view sText);
  // Writes what is buffered, closes the file and moves it to its name;
  // throws EWriteError (full disk, failed close), the file then removed.
  // Idempotent after success.
  void Close();
  // Removes the unfinished file; its name keeps what it held. Never throws;
  // Append and Close raise afterwards.
  void Abandon() noexcept;

 private:
  void Flush();

  std::string FFileName;
  TOutputFile FFile;
  bool FClosed = false;  // Close succeeded
  int FWriteError = 0;   // the first failed write's error number: never moved to the name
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

}  // namespace qel
