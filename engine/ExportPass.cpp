// The export: the rows a split would keep (the same channels, row filter and
// time range) written into one CSV file instead of record files. A line per
// row: the row time "YYYY-MM-DD HH:MM:SS.mmm" (the fraction after the decimal
// sign), then one field per kept channel
// (empty for an empty cell). Answers as the split pass gives them.
#include <string>

#include "engine/ChannelList.h"
#include "engine/Definitions.h"
#include "engine/KeptRows.h"
#include "engine/OutputSeries.h"
#include "engine/SplitterThread.h"
#include "notation/FloatText.h"
#include "notation/TimeText.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/Errors.h"
#include "storage/CsvFile.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"

namespace qel {
namespace {

// "time", then "module/sensor [unit]" per selected channel.
std::string HeaderLine(const TChannelList& list, char cDelimiter) {
  std::string line = "time";
  for (int i = 0; i < list.Count(); ++i) {
    const TChannel& c = list.GetItem(i);
    if (!c.bActive) continue;
    line += cDelimiter;
    line += CsvHeaderField(c.sModul + "/" + c.sName + " [" + c.sUnit + "]", cDelimiter);
  }
  line += "\r\n";
  return line;
}

}  // namespace

void TSplitterThread::ExportFile() {
  TChannelList& list = JobRecord();
  if (IsSameFile(list.sInpFile, list.sOutFile)) {
    NoteError(list.sOutFile, OwnText(otIsTheInput));
    return EndWith(rcSameFile, LoadText(rsSameFile));
  }
  const std::unique_ptr<TDataFile> input = OpenInput();
  if (!input) return;
  std::unique_ptr<TCsvFile> csv;
  try {
    csv = std::make_unique<TCsvFile>(list.sOutFile);
  } catch (const EQelError& e) {
    NoteError(list.sOutFile, e.Cause());
    return EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, list.sOutFile));
  }

  const TCsvFormat& format = list.Csv;
  if (format.bBom) csv->Append("\xEF\xBB\xBF");
  // The unattended export lists the channels itself, every one kept, as the
  // unattended split does; after a scan the channels found are compared with
  // the listed ones.
  TChannelList found;
  if (FMode == TSplitMode::smAutoSplit) list.Clear();
  TDefinitions definitions(FMode == TSplitMode::smAutoSplit ? list : found, true, list.sInpFile);
  bool bCompared = false;
  bool bHeaderWritten = false;
  std::string line;
  try {
    while (NextOutputBlock(*input)) {
      const TBlockStep step = CheckDefinitions(*input, definitions, bCompared);
      if (step == TBlockStep::EndRows) break;
      if (step == TBlockStep::Skip || input->BlockType() != btData) continue;
      if (!bHeaderWritten) {
        csv->Append(HeaderLine(list, format.cDelimiter));
        bHeaderWritten = true;
      }
      ForEachKeptRow(*input, [&](double t, const std::vector<TChannel*>& selected) {
        line.clear();
        AppendTimeText(line, RowTimeMs(t), format.cDecimal);
        for (const TChannel* channel : selected) {
          line += format.cDelimiter;
          if (IsValidValue(channel->value)) AppendFloatText(line, channel->value, format.cDecimal);
        }
        line += "\r\n";
        csv->Append(line);
        FStats.Values += static_cast<int64_t>(selected.size());
        ++FStats.RowsWritten;
      });
    }
    if (!bCompared && FResult == rcSplitDone) CompareWithScan(definitions);
    if (!bHeaderWritten) csv->Append(HeaderLine(list, format.cDelimiter));  // a recording without rows
    csv->Close();
    FStats.OutFiles.push_back(list.sOutFile);
  } catch (...) {
    FResult = rcNoResult;
    NoteFailure(input.get(), list.sOutFile);
    // As the split: no part of a file under the output's name.
    csv->Abandon();
    NoteNotWritten(list.sOutFile, false);
  }
  EndOfPassReport(rcSplitDone, rsConverted);
}

}  // namespace qel
