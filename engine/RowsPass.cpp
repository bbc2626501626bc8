#include "engine/RowsPass.h"

#include "engine/Definitions.h"

namespace qel {

bool TRowsPass::OpenOutput(std::string& sCause) {
  if (FJob.Rows != nullptr || FJob.OutFormat == TOutputFormat::Digest) return true;
  sCause = "no receiver for the rows";  // a caller's fault, never the user's
  return false;
}

bool TRowsPass::TakeBlock(TDataFile& input, const TDefinitions& definitions) {
  if (input.BlockType() != btData) return true;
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

}  // namespace qel
