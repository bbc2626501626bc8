#include "engine/RowsPass.h"

#include "engine/Definitions.h"

namespace qel {

bool TRowsPass::OpenOutput(std::string& sCause) {
  if (FJob.Rows != nullptr) return true;
  sCause = "no receiver for the rows";  // a caller's fault, never the user's
  return false;
}

bool TRowsPass::TakeBlock(TDataFile& input, const TDefinitions& definitions) {
  if (input.BlockType() != btData) return true;
  FTimes.clear();
  FValues.clear();
  ForEachKeptRow(input, definitions.Width(), [&](double t, std::span<const float> values) {
    FTimes.push_back(RowTimeMs(t));
    FValues.insert(FValues.end(), values.begin(), values.end());
    FStats.Values += static_cast<int64_t>(values.size());
    ++FStats.RowsWritten;
  });
  if (!FTimes.empty()) FJob.Rows->TakeRows(FTimes, FValues);
  return true;
}

}  // namespace qel
