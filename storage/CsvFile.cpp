#include "storage/CsvFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "storage/Errors.h"
#include "storage/SysError.h"
#include "util/TextEscape.h"

namespace qel {
namespace {
constexpr size_t kFlushAt = 256 * 1024;
}  // namespace

TCsvFile::TCsvFile(const std::string& sFileName) : FFileName(sFileName) {
  FFd = ::open(sFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) throw SysFailure<EFCreateError>("Cannot create file", sFileName, errno);
  FBuffer.reserve(kFlushAt + 4096);
}

TCsvFile::~TCsvFile() {
  if (FFd < 0) return;
  try {
    Flush();
  } catch (...) {
    // Quiet by contract: callers that care call Close.
  }
  ::close(FFd);
}

void TCsvFile::Append(std::string_view sText) {
  if (FFd < 0) throw EWriteError("Cannot write file \"" + FFileName + "\": file is closed");
  FBuffer.append(sText);
  if (FBuffer.size() >= kFlushAt) Flush();
}

void TCsvFile::Flush() {
  const int err = WriteAllTo(FFd, reinterpret_cast<const uint8_t*>(FBuffer.data()), FBuffer.size());
  FBuffer.clear();
  if (err != 0) throw SysFailure<EWriteError>("Cannot write file", FFileName, err);
}

void TCsvFile::Close() {
  if (FFd < 0) return;
  try {
    Flush();
  } catch (...) {
    ::close(FFd);
    FFd = -1;
    throw;
  }
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) throw SysFailure<EWriteError>("Cannot close file", FFileName, errno);
}

std::string CsvField(std::string_view sField, char cDelimiter) {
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
  if (!sField.empty() && std::string_view("=+-@\t\r").find(sField.front()) != std::string_view::npos) {
    text.insert(0, 1, '\'');
  }
  return CsvField(text, cDelimiter);
}

void AppendFloatText(std::string& sLine, float value, char cDecimal) {
  if (std::isnan(value)) {
    sLine += "NaN";
    return;
  }
  if (std::isinf(value)) {
    sLine += value > 0 ? "inf" : "-inf";
    return;
  }
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  if (cDecimal != '.') std::replace(buf, result.ptr, '.', cDecimal);
  sLine.append(buf, result.ptr);
}

}  // namespace qel
