#include "engine/RowsPass.h"

#include "engine/Definitions.h"
#include "storage/ByteOrder.h"
#include "storage/RecordFormat.h"
#include "util/Values.h"

namespace qel {

bool TRowsPass::OpenOutput(std::string& sCause) {
  if (FJob.Rows != nullptr || FJob.OutFormat == TOutputFormat::Digest) return true;
  sCause = "no receiver for the rows";  // a caller's fault, never the user's
  return false;
}

bool TRowsPass::TakeBlock(TDataFile& input, const TDefinitions& definitions) {
  if (input.BlockType() != btData) return true;
  const int width = definitions.Width();
  if (FJob.Rows == nullptr && !FJob.Range.Active() && KeptCells(width) == static_cast<uint32_t>(width)) {
    DigestWholeRows(input, width);
    return true;
  }
  FTimes.clear();
  FValues.clear();
  FDigestBytes.clear();
  const bool bHand = FJob.Rows != nullptr;
  ForEachKeptRow(input, definitions.Width(), [&](double t, std::span<const float> values) {
    if (bHand) {
      FTimes.push_back(RowTimeMs(t));
      FValues.insert(FValues.end(), values.begin(), values.end());
    }
    TRowsDigest::AppendRow(FDigestBytes, t, values);
    FStats.Values += static_cast<int64_t>(values.size());
    ++FStats.RowsWritten;
  });
  FRowsDigest.AddRows(KeptCells(definitions.Width()), FDigestBytes);
  if (!FTimes.empty()) FJob.Rows->TakeRows(FTimes, FValues);
  return true;
}

// The digest of every channel without a range (a read back of a file
// written): the rows kept are the block's own bytes, taken in runs of
// neighbouring rows once the whole block was read. The rules are
// ForEachKeptRow's.
void TRowsPass::DigestWholeRows(TDataFile& input, int width) {
  const size_t cellBytes = static_cast<size_t>(width) * sizeof(float);
  const uint8_t* base = input.Buffer().Data();
  FRuns.clear();
  int64_t rows = 0;
  while (input.EntryFollows()) {
    const size_t at = input.BlockPos();
    const double t = input.ReadDouble();
    if (!IsPlausibleTime(t)) {
      NoteImplausibleTime(input);
      break;
    }
    const uint8_t* cells = input.TakeBytes(cellBytes);  // a short row raises the read error
    ++FStats.RowsRead;
    ++FStats.RowsInRange;
    bool bValue = false;
    for (size_t k = 0; k < cellBytes && !bValue; k += sizeof(float)) {
      bValue = LoadLittle<uint32_t>(cells + k) != kEmptyCellBits;
    }
    if (!bValue) continue;
    if (!FRuns.empty() && FRuns.back().first + FRuns.back().second == at) {
      FRuns.back().second += sizeof(double) + cellBytes;
    } else {
      FRuns.emplace_back(at, sizeof(double) + cellBytes);
    }
    ++rows;
  }
  for (const auto& [at, size] : FRuns) FRowsDigest.AddRows(static_cast<uint32_t>(width), {base + at, size});
  if (FRuns.empty()) FRowsDigest.AddRows(static_cast<uint32_t>(width), {});
  FStats.RowsWritten += rows;
  FStats.Values += rows * width;
}

}  // namespace qel
