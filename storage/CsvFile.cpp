/*
 * Gathers appended text in memory and passes it to a hidden output file in large pieces, which
 * Close commits under the real name. A failed write is remembered, so a later Close discards the
 * file instead of committing it with a gap.
 */
#include "storage/CsvFile.h"

#include "storage/Errors.h"
#include "storage/SysError.h"
#include "util/TextEscape.h"

namespace qel {
namespace {
constexpr size_t kFlushAt = 256 * 1024;
}  // namespace

TCsvFile::TCsvFile(const std::string& sFileName) : FFileName(sFileName), FFile(sFileName) {
  // The spare 4096 bytes let the append that crosses the flush limit fit, as a rule, without
  // growing the buffer.
  FBuffer.reserve(kFlushAt + 4096);
}

TCsvFile::~TCsvFile() {
  if (FFile.File() == os::kNoFile) return;
  try {
    Close();
  } catch (...) {
    // Quiet by contract: callers that care call Close (the file is removed).
  }
}

void TCsvFile::Append(std::string_view sText) {
  if (FFile.File() == os::kNoFile) throw EWriteError("Cannot write file \"" + FFileName + "\": file is closed");
  FBuffer.append(sText);
  if (FBuffer.size() >= kFlushAt) Flush();
}

void TCsvFile::Flush() {
  const int err = WriteAllTo(FFile.File(), reinterpret_cast<const uint8_t*>(FBuffer.data()), FBuffer.size());
  // Dropped even after a failure: a retry could repeat bytes already written.
  FBuffer.clear();
  if (err != 0) {
    if (FWriteError == 0) FWriteError = err;
    throw SysFailure<EWriteError>("Cannot write file", FFileName, err);
  }
}

void TCsvFile::Close() {
  if (FClosed) return;
  if (FFile.File() == os::kNoFile) throw EWriteError("Cannot write file \"" + FFileName + "\": file is closed");
  try {
    if (FWriteError != 0) throw SysFailure<EWriteError>("Cannot write file", FFileName, FWriteError);
    Flush();
    FFile.Commit();  // removes the file itself when it fails
  } catch (...) {
    FFile.Discard();
    throw;
  }
  FClosed = true;
}

void TCsvFile::Abandon() noexcept {
  FBuffer.clear();
  FFile.Discard();
}

std::string CsvField(std::string_view sField, char cDelimiter) {
  // With a semicolon as delimiter, a;b becomes "a;b", while a,b stays bare.
  const bool bQuote = sField.find_first_of(std::string{cDelimiter, '"', '\r', '\n'}) != std::string_view::npos ||
                      (!sField.empty() && (sField.front() == ' ' || sField.back() == ' '));
  if (!bQuote) return std::string(sField);
  std::string quoted = "\"";
  for (const char c : sField) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvHeaderField(std::string_view sField, char cDelimiter) {
  std::string text = EscapeControls(sField);
  // Looks at the raw field, because in text a leading TAB is already a backslash and a t and would
  // not be found.
  if (!sField.empty() && std::string_view("=+-@\t\r").find(sField.front()) != std::string_view::npos) {
    text.insert(0, 1, '\'');
  }
  return CsvField(text, cDelimiter);
}

}  // namespace qel
