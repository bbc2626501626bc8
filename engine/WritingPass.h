// TWritingPass: the frame of the passes that write what they read, the split
// (record files, TSplitPass) and the export (CSV, TExportPass). The frame
// refuses an output that is the input, opens the input and the output, reads
// the definitions and the blocks to the end of the input or a stop. When its
// writing fails inside the loop it leaves no part of a file under an output's
// name; when the input fails (a damaged block) it finishes the output with
// the rows of the blocks before, as the family's program does.
// The rows a split keeps (the ticked channels, a row with a value in one of
// them, the time range) are read here for both. Private to the engine.
//
// Thread affinity: the worker's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Pass.h"
#include "engine/RowsDigest.h"
#include "notation/TimeText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "util/Values.h"

namespace qel {

class TWritingPass : public TPass {
 public:
  using TPass::TPass;
  void Run() final;

 protected:
  // The name among the output's that is the input file (any path or link
  // to it), with the cause; "" when none is. The frame refuses it before
  // anything is written (rcSameFile). Here: the output's own name.
  virtual std::string OutputThatIsInput(std::string& sCause) const;
  // Creates the output (its first file). False with the cause when it cannot
  // be created; the frame then answers rsCannotOpenOutput with rcOutputFailed.
  virtual bool OpenOutput(std::string& sCause) = 0;
  // Writes what the block just read contributes. False when the pass must end
  // at once (reported with its answers already).
  virtual bool TakeBlock(TDataFile& input, const TDefinitions& definitions) = 0;
  // After the last block: completes the output under its name (and names it
  // in FStats.OutFiles); throws when that fails.
  virtual void CloseOutput() = 0;
  // After a failure: removes the file being written. Never throws.
  virtual void AbandonOutput() noexcept = 0;
  // The file being written (or the last one tried), for the causes.
  virtual const std::string& OutputName() const = 0;
  // Whether the output is a series of files, for the causes.
  virtual bool WritesSeries() const = 0;
  // After the output, before the closing text.
  virtual void AfterOutput() {}

  // Calls onRow(t, values) for every row of the data block at input that
  // carries a value in a ticked channel and lies in the job's time range; t
  // is the row time (days since 2000-01-01), values those of the ticked
  // channels in file order (valid until the next row). The rows are width
  // values wide. The first implausible time ends the block; a short row
  // raises the read error.
  template <typename TOnRow>
  void ForEachKeptRow(TDataFile& input, int width, TOnRow&& onRow);
  bool IsChannelActive(int Index) const { return Index >= 0 && Index < FJob.Count() && FJob.GetItem(Index).bActive; }

  // The cells of a row kept from rows width values wide (the ticked channels
  // among them), remembered for the digest of no row.
  uint32_t KeptCells(int width);
  // Once every row written is in a finished file: FStats.RowsDigest.
  void NoteRowsDigest() { FStats.RowsDigest = FRowsDigest.Text(KeptCellsKnown()); }
  // The rows' digest of every row written, and the one of the file being
  // written (the split's and the export's; noted into OutFileRows and
  // OutFileDigests by NoteFinishedFiles).
  TRowsDigest FRowsDigest;
  TRowsDigest FFileDigest;
  // The files that took their names since the last call get their rows and
  // digest (the file digest's, which starts again).
  void NoteFinishedFiles();

 private:
  // The next block, counted and answered. False at the end of the input (the
  // pass is done: rcSplitDone and how the input ended are noted) and on a
  // stop.
  bool NextBlock(TDataFile& input);
  // Inside a catch: whether the failure is the input's (a damaged block,
  // definitions past the bounds), after which what was written is kept.
  bool IsInputFault() const;
  // After a fault of the input: finishes the output being written (the rows
  // of the blocks before the fault) and says so in the cause.
  void KeepOutput();
  // After a failure that removed the output being written: the cause goes
  // on to say that its name was not written (a device written directly
  // excepted) and, for a series, how many files before it are complete.
  void NoteNotWritten(const std::string& sOutFile, bool bSeries);

  // The rows' scratch, refilled for every data block in place: the ticked
  // channels' indices and the values of the row at hand.
  std::vector<int> FTicked;
  std::vector<float> FValues;
  std::optional<int64_t> FFirstRowMs;  // time of the first row met, for relative range ends
  std::optional<uint32_t> FKeptCells;  // KeptCells at the last data block
  uint32_t KeptCellsKnown() const;
};

template <typename TOnRow>
void TWritingPass::ForEachKeptRow(TDataFile& input, int width, TOnRow&& onRow) {
  const TTimeRange& range = FJob.Range;
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(float);
  bool bListed = false;  // the ticked channels are listed at the first row: a block without rows costs nothing
  while (input.EntryFollows()) {
    const double t = input.ReadDouble();
    if (!IsPlausibleTime(t)) {  // the rest of this block is dropped
      NoteImplausibleTime(input);
      break;
    }
    if (!bListed) {
      FTicked.clear();
      for (int i = 0; i < width; ++i) {
        if (IsChannelActive(i)) FTicked.push_back(i);
      }
      FValues.resize(FTicked.size());
      bListed = true;
    }
    const uint8_t* row = input.TakeBytes(rowBytes);  // a short row raises the read error
    ++FStats.RowsRead;
    if (range.Active()) {
      const int64_t ms = RowTimeMs(t);
      if (!FFirstRowMs) FFirstRowMs = ms;
      if ((range.from && ms < BoundTimeMs(*range.from, *FFirstRowMs)) ||
          (range.to && ms >= BoundTimeMs(*range.to, *FFirstRowMs))) {
        continue;
      }
    }
    ++FStats.RowsInRange;
    bool bHasValue = false;
    for (size_t k = 0; k < FTicked.size(); ++k) {
      FValues[k] = LoadLittle<float>(row + static_cast<size_t>(FTicked[k]) * sizeof(float));
      bHasValue = bHasValue || IsValidValue(FValues[k]);
    }
    if (!bHasValue) continue;
    onRow(t, std::span<const float>(FValues));
  }
}

}  // namespace qel
