#include "engine/ScanPass.h"

#include <algorithm>

#include "engine/Definitions.h"
#include "settings/LanguageText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "util/Values.h"

namespace qel {

TScanPass::TScanPass(TPassLink& link, TChannelList& job, TPassStats& stats, TPassOptions options)
    : TPass(link, job, TSplitMode::smRead, stats), FOptions(options) {}

void TScanPass::Finish() {
  if (!FOptions.bChannelStats) return;
  try {
    FChannelStats.Publish(FJob);
  } catch (...) {  // no memory for the copies: the channels keep empty statistics
  }
}

void TScanPass::Run() {
  TChannelList& list = FJob;
  list.Scanned = {};
  const std::unique_ptr<TDataFile> input = OpenInput();
  if (!input) return;
  list.Clear();  // the front ends clear it before a scan; a scan lists the channels of one file
  TDefinitions definitions(list, false, list.sInpFile);
  // What a split of the listed channels checks: the file and its channels as
  // they stand when the rows begin.
  auto noteScanned = [&] {
    if (!list.Scanned.bKnown) list.Scanned = {true, input->FileId(), definitions.Digest()};
  };

  try {
    bool bRowsEnded = false;
    bool bCompared = false;
    while (!bRowsEnded && input->ReadBlock()) {
      if (Terminated()) {
        EndOfPassReport(rcScanDone, rsValuesRead);
        return;
      }
      const uint16_t type = input->BlockType();
      if (FOptions.bDefinitionsOnly && type == btData && definitions.RowsHaveChannels()) {
        noteScanned();
        FResult = rcScanDone;
        return;
      }
      ReportBlockRead(*input);

      const TBlockStep step = CheckDefinitions(*input, definitions, bCompared);
      bRowsEnded = step == TBlockStep::EndRows;
      if (type == btStartTime) {
        list.StartTime = kDateTimeOf2000 + input->ReadDouble();
        FStats.bStartTimeSeen = true;
      } else if (type == btData && step == TBlockStep::Write) {
        noteScanned();
        CountDataRows(*input, definitions.Width());
      }  // other types are counted and skipped
    }
    if (!bRowsEnded) FStats.InputEnd = input->InputEnd();
    if (FOptions.bRowsDigest && FDigestOk) {
      FStats.RowsDigest = FRowsDigest.Text(static_cast<uint32_t>(list.Count()));
      FStats.DigestRows = FDigestRows;
    }
    noteScanned();
    FResult = rcScanDone;
    if (!FOptions.bDefinitionsOnly) PostAnswer(0, FormatText(rsValuesRead, std::to_string(FStats.Values)));
  } catch (...) {
    NoteFailure(input.get(), std::string());
    EndOfPassReport(rcScanDone, rsValuesRead);
    throw;
  }
}

// Counts the rows of one data block: a row is a plausible time followed by
// rowWidth Singles. The first implausible time ends the block. Each channel
// counts one value per row. The channels' statistics
// take the block's whole rows at once, after the count.
void TScanPass::CountDataRows(TDataFile& input, int64_t rowWidth) {
  TChannelList& list = FJob;
  const size_t rowValueBytes = static_cast<size_t>(rowWidth) * sizeof(float);
  const int counted = static_cast<int>(std::min<int64_t>(rowWidth, list.Count()));
  const uint8_t* firstRow = input.Buffer().Data() + input.BlockPos();
  int64_t rows = 0;
  if (FOptions.bRowsDigest && rowWidth != list.Count()) FDigestOk = false;
  const bool bDigest = FOptions.bRowsDigest && FDigestOk;
  FRuns.clear();
  int64_t digestRows = 0;
  auto addCounts = [&](int64_t fullRows, int64_t partialValues) {
    if (FOptions.bChannelStats) FChannelStats.AddBlockRows(firstRow, sizeof(double) + rowValueBytes, fullRows, counted);
    if (fullRows == 0 && partialValues == 0) return;  // a block without rows costs nothing per channel
    for (int i = 0; i < counted; ++i) list.GetItem(i).Amount += fullRows + (i < partialValues ? 1 : 0);
  };
  while (input.EntryFollows()) {
    const size_t at = input.BlockPos();
    double t;
    try {
      t = input.ReadDouble();
    } catch (...) {
      addCounts(rows, 0);
      throw;
    }
    if (!IsPlausibleTime(t)) {
      NoteImplausibleTime(input);
      break;
    }
    const double s = t * 86400.0;
    if (!FStats.bRowSeen) {
      list.FirstTime = list.LastTime = list.FileOrderFirstTime = s;
      FStats.bRowSeen = true;
    } else {
      list.FirstTime = std::min(list.FirstTime, s);
      list.LastTime = std::max(list.LastTime, s);
    }
    const size_t remaining = static_cast<size_t>(input.BlockSize()) - input.BlockPos();
    if (remaining < rowValueBytes) {  // the row runs past the end of its block
      const int64_t partial = static_cast<int64_t>(remaining / sizeof(float));
      FStats.Values += partial;
      addCounts(rows, partial);
      input.SkipBytes(rowValueBytes);  // raises the read error
    }
    if (bDigest && NoteDigestRow(input, at, rowValueBytes)) ++digestRows;
    input.SkipBytes(rowValueBytes);
    FStats.Values += rowWidth;
    ++FStats.RowsRead;
    ++rows;
  }
  addCounts(rows, 0);
  if (bDigest) {
    const uint8_t* base = input.Buffer().Data();
    for (const auto& [offset, size] : FRuns)
      FRowsDigest.AddRows(static_cast<uint32_t>(rowWidth), {base + offset, size});
    FDigestRows += digestRows;
  }
}

// A whole row at `at` (its time read, its cells next): into the block's
// runs when a cell holds a value, the rule of ForEachKeptRow; whether it did.
bool TScanPass::NoteDigestRow(const TDataFile& input, size_t at, size_t cellBytes) {
  const uint8_t* cells = input.Buffer().Data() + input.BlockPos();
  bool bValue = false;
  for (size_t k = 0; k < cellBytes && !bValue; k += sizeof(float)) {
    bValue = LoadLittle<uint32_t>(cells + k) != kEmptyCellBits;
  }
  if (!bValue) return false;
  const size_t size = sizeof(double) + cellBytes;
  if (!FRuns.empty() && FRuns.back().first + FRuns.back().second == at) {
    FRuns.back().second += size;
  } else {
    FRuns.emplace_back(at, size);
  }
  return true;
}

}  // namespace qel
