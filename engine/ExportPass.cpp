/*
 * Turns the kept rows of a recording into CSV text, one data block at a time. OpenOutput must
 * succeed first, since the other steps use FCsv unchecked. TakeBlock then gathers a block's text
 * and digest bytes side by side, and CloseOutput completes the file and its reports.
 */
#include "engine/ExportPass.h"

#include "engine/Definitions.h"
#include "notation/FloatText.h"
#include "notation/TimeText.h"
#include "storage/CsvFile.h"
#include "storage/Errors.h"

namespace qel {

TExportPass::TExportPass(TPassLink& link, TChannelList& job, TSplitMode mode, TPassStats& stats)
    : TWritingPass(link, job, mode, stats) {}

TExportPass::~TExportPass() = default;

bool TExportPass::OpenOutput(std::string& sCause) {
  try {
    FCsv = std::make_unique<TCsvFile>(FJob.sOutFile);
  } catch (const EQelError& e) {
    sCause = e.Cause();
    return false;
  }
  if (FJob.Csv.bBom) FCsv->Append("\xEF\xBB\xBF");
  return true;
}

std::string TExportPass::HeaderLine() const {
  const char cDelimiter = FJob.Csv.cDelimiter;
  std::string line = "time";
  for (int i = 0; i < FJob.Count(); ++i) {
    const TChannel& c = FJob.GetItem(i);
    if (!c.bActive) continue;
    line += cDelimiter;
    line += CsvHeaderField(c.sModul + "/" + c.sName + " [" + c.sUnit + "]", cDelimiter);
  }
  line += "\r\n";
  return line;
}

bool TExportPass::TakeBlock(TDataFile& input, const TDefinitions& definitions) {
  if (input.BlockType() != btData) return true;
  // Written once, at the first data block, even when none of that block's rows is kept.
  if (!FHeaderWritten) {
    FCsv->Append(HeaderLine());
    FHeaderWritten = true;
  }
  const TCsvFormat& format = FJob.Csv;
  // A block's lines go out together, once its rows were read: after a
  // damaged row the file holds the rows of the blocks before, as a split's.
  FLines.clear();
  FDigestBytes.clear();
  int64_t rows = 0, values = 0;
  ForEachKeptRow(input, definitions.Width(), [&](double t, std::span<const float> kept) {
    AppendTimeText(FLines, RowTimeMs(t), format.cDecimal);
    for (const float value : kept) {
      FLines += format.cDelimiter;
      // The delimiter is already out, so an invalid value still holds its column: 1.5, invalid, 2
      // with ';' gives ";1.5;;2".
      if (IsValidValue(value)) AppendFloatText(FLines, value, format.cDecimal);
    }
    FLines += "\r\n";
    // The digest takes the unformatted time and values, so delimiter and decimal sign don't affect
    // it.
    TRowsDigest::AppendRow(FDigestBytes, t, kept);
    // Counts every kept cell, empty ones included.
    values += static_cast<int64_t>(kept.size());
    ++rows;
  });
  FCsv->Append(FLines);
  const uint32_t cells = KeptCells(definitions.Width());
  FRowsDigest.AddRows(cells, FDigestBytes);
  FFileDigest.AddRows(cells, FDigestBytes);
  FStats.Values += values;
  FStats.RowsWritten += rows;
  return true;
}

void TExportPass::CloseOutput() {
  if (!FHeaderWritten) FCsv->Append(HeaderLine());  // a recording without rows
  FCsv->Close();
  // Listed only after Close returns, so a throwing Close leaves the file unreported.
  FStats.OutFiles.push_back(FJob.sOutFile);
  NoteFinishedFiles();
  NoteRowsDigest();
}

void TExportPass::AbandonOutput() noexcept { FCsv->Abandon(); }

}  // namespace qel
