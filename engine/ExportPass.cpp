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
  if (!FHeaderWritten) {
    FCsv->Append(HeaderLine());
    FHeaderWritten = true;
  }
  const TCsvFormat& format = FJob.Csv;
  ForEachKeptRow(input, definitions.Width(), [&](double t, std::span<const float> values) {
    FLine.clear();
    AppendTimeText(FLine, RowTimeMs(t), format.cDecimal);
    for (const float value : values) {
      FLine += format.cDelimiter;
      if (IsValidValue(value)) AppendFloatText(FLine, value, format.cDecimal);
    }
    FLine += "\r\n";
    FCsv->Append(FLine);
    FStats.Values += static_cast<int64_t>(values.size());
    ++FStats.RowsWritten;
  });
  return true;
}

void TExportPass::CloseOutput() {
  if (!FHeaderWritten) FCsv->Append(HeaderLine());  // a recording without rows
  FCsv->Close();
  FStats.OutFiles.push_back(FJob.sOutFile);
}

void TExportPass::AbandonOutput() noexcept { FCsv->Abandon(); }

}  // namespace qel
