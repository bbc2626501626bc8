/*
 * Turns the figures a pass leaves in TPassStats into text for people. PassProblemLines is the
 * collector: it goes through the figures in a fixed order and adds one line for each problem,
 * taking wording from the detail functions and layout from ToolLine. Nothing here changes the
 * figures. The smaller functions return an empty string when they have nothing to tell.
 */
#include "engine/PassReport.h"

#include <charconv>
#include <system_error>

#include "notation/DateTimeText.h"
#include "settings/OwnText.h"
#include "util/FileUtils.h"
#include "util/TextEscape.h"

namespace qel {

// Where the input ended early, with the numbers; empty for any kind not listed. The size is shown
// as "?" only when it is 0 although bytes were consumed: offset 5000 with size 0 gives "?", while
// offset 0 with size 0 gives "0".
std::string InputEndDetail(const TPassStats& stats) {
  const TInputEnd& end = stats.InputEnd;
  TOwnText id;
  switch (end.kind) {
    case TInputEndKind::CutOff: id = otEndCutOff; break;
    case TInputEndKind::Damaged: id = otEndDamaged; break;
    case TInputEndKind::ReadError: id = otEndReadError; break;
    case TInputEndKind::Definitions:
      // Returns at once because this text takes only three values; offset and size are not part of
      // it.
      return FormatOwnText(otEndDefinitions,
                           {std::to_string(stats.BlocksRead), std::to_string(stats.RowsRead), end.sCause});
    default: return std::string();
  }
  // A size of 0 is a file that is not a regular one (a pipe): its size is unknown.
  const std::string size = end.fileSize > 0 || end.compressedOffset == 0 ? std::to_string(end.fileSize) : "?";
  // The values fill the text by position, so their order must match the wording of all three kinds
  // that get here.
  return FormatOwnText(id, {std::to_string(end.compressedOffset), size, std::to_string(stats.BlocksRead),
                            std::to_string(stats.RowsRead), end.sCause});
}

std::string InputEndShort(const TPassStats& stats) {
  switch (stats.InputEnd.kind) {
    case TInputEndKind::CutOff: return OwnText(otShortCutOff);
    case TInputEndKind::Damaged: return OwnText(otShortDamaged);
    case TInputEndKind::ReadError: return OwnText(otShortReadError);
    case TInputEndKind::Definitions: return OwnText(otShortDefinitions);
    default: return std::string();
  }
}

std::string OtherSeriesText(const TPassStats& stats) {
  const std::vector<std::string>& files = stats.OtherSeriesFiles;
  // Above four files only the two ends are named, so the list must arrive in number order. Seven
  // files from _E003 on read "run_E003.qel … run_E009.qel", with the count 7 beside them.
  if (files.empty()) return std::string();
  // Every name up to a few; the first and the last of a long run.
  const std::string names =
      files.size() <= 4 ? FileNamesText(files) : GetFileName(files.front()) + " … " + GetFileName(files.back());
  return FormatOwnText(otOtherSeriesFiles, {std::to_string(files.size()), names});
}

std::string ReplacedFilesText(const TPassStats& stats) {
  const std::vector<std::string>& files = stats.ReplacedFiles;
  if (files.empty()) return std::string();
  return FormatOwnText(otReplacedFiles, {std::to_string(files.size()), FileNamesText(files)});
}

std::string ToolLine(const std::string& sProgram, const std::string& sFile, const std::string& sText) {
  std::string line = sProgram.empty() ? std::string() : sProgram + ": ";
  if (!sFile.empty()) line += sFile + ": ";
  // The joined line is escaped as a whole, file name included. Callers add their '\n' afterwards,
  // so the line break is not escaped with it.
  return EscapeControls(line + sText);
}

// Returns the lines joined, each ending in '\n', or an empty string when there is nothing to
// report.
std::string PassProblemLines(const std::string& sProgram, uint32_t resultCode, const TPassStats& stats,
                             const std::string& sInput) {
  std::string lines;
  if (!stats.sError.empty()) {
    // A recorded cause takes precedence over the stop text, so at most one of these two lines
    // appears.
    lines += ToolLine(sProgram, stats.sErrorFile, stats.sError) + '\n';
  } else if (resultCode == rcStopped) {
    lines += ToolLine(sProgram, sInput, OwnText(otStopped)) + '\n';
  }
  // Not for an input refused at its header block: the cause says it all.
  if (EndedEarly(stats.InputEnd) && (stats.sError.empty() || stats.BlocksRead > 0)) {
    lines += ToolLine(sProgram, sInput, OwnText(otWarning) + ": " + InputEndDetail(stats)) + '\n';
  }
  if (stats.BlocksBeforeChannels > 0) {
    lines += ToolLine(sProgram, sInput, FormatOwnText(otBeforeChannels, {std::to_string(stats.BlocksBeforeChannels)})) +
             '\n';
  }
  if (stats.ImplausibleBlocks > 0) {
    lines += ToolLine(sProgram, sInput,
                      FormatOwnText(otImplausibleSkipped, {std::to_string(stats.ImplausibleBlocks),
                                                           std::to_string(stats.ImplausibleBytes)})) +
             '\n';
  }
  if (!stats.OtherSeriesFiles.empty()) {
    // This and the next two lines are about the output, so they carry the first output file's name
    // instead of the input's.
    lines += ToolLine(sProgram, stats.OutFiles.front(), OtherSeriesText(stats)) + '\n';
  }
  if (!stats.ReplacedFiles.empty()) {
    lines += ToolLine(sProgram, stats.OutFiles.front(), ReplacedFilesText(stats)) + '\n';
  }
  if (stats.bLimitPassedInStream && !stats.OutFiles.empty()) {
    lines += ToolLine(sProgram, stats.OutFiles.front(), OwnText(otOneStream)) + '\n';
  }
  // Trailing bytes are reported only behind a complete end; for any other kind the count is
  // ignored.
  if (stats.InputEnd.kind == TInputEndKind::Complete && stats.InputEnd.trailingBytes > 0) {
    lines +=
        ToolLine(sProgram, sInput, FormatOwnText(otTrailingBytes, {std::to_string(stats.InputEnd.trailingBytes)})) +
        '\n';
  }
  return lines;
}

std::string StoredValueText(double value) {
  // The shortest form of a double takes at most 24 characters, so 32 are enough. std::to_chars
  // ignores the locale, so the decimal sign is always a point.
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);  // the shortest text that reads back
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string StartTimeText(double startTime, uint8_t iKind) {
  if (DateTimeMsInRange(startTime)) return DateTimeToText(iKind, startTime);
  // A time out of range is shown as the plain stored number, so the reader still sees what the
  // file holds.
  return FormatOwnText(otStartTimeOutOfRange, {StoredValueText(startTime)});
}

}  // namespace qel
