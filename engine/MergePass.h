// TMergePass: one record file from several (TChannelList::Merge), continued
// in numbered files past the row limit as a split's output (TOutputSeries).
//
// Each input is the first file of a series, followed through its
// continuation names; a series is one recording. The pass reads every
// recording once before writing (its channels, its definitions, the times
// of its rows) and refuses, with nothing written, inputs that did not end
// properly, recordings whose rows overlap in time (unless bKeepOverlap) and
// channels that differ (unless Union or Common). A single recording has
// nothing to be compared with: only its definitions and first row are read
// before, and its files are checked as they are copied (a fault fails the
// pass then, as a split's writing fails). Then it writes this
// program's creator blocks, the earliest recording's start time and extra
// blocks, one block per channel type for the channels chosen (each entry
// from the first recording, in time order, that has the channel), and the
// rows: the recordings one after another by their first row, or with
// bKeepOverlap merged by time (stable by the order given). Times and cells
// are copied as stored; a cell of a channel an input lacks is the empty-cell
// marker; a row is written when one of its cells holds a value (a split's
// rule); the time range counts relative ends from the earliest recording's
// first row. Private to the engine.
//
// Thread affinity: the worker's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Definitions.h"
#include "engine/OutputSeries.h"
#include "engine/Pass.h"
#include "engine/RowsDigest.h"

namespace qel {

class TMergePass final : public TPass {
 public:
  TMergePass(TPassLink& link, TChannelList& job, TPassStats& stats);
  ~TMergePass() override;
  void Run() override;

 private:
  struct TRecording;
  class TCursor;

  // The steps of Run; each false after its answers ended the pass.
  void FindRecordings();
  bool ReadRecordings();
  bool CheckOverlap();
  bool ChooseChannels();
  void WriteDefinitions();
  void WriteRows();
  void PutRow(const TRecording& recording, double t, const uint8_t* row);
  void FlushBlock();
  void NoteFinishedFiles();
  void Refuse(const std::string& sFile, const std::string& sCause);

  TOutputSeries FOutput;
  std::vector<std::unique_ptr<TRecording>> FRecordings;  // in the order given
  std::vector<TRecording*> FOrder;                       // by their first row
  // The output's channels: each one's identity and the recording that
  // defines it first (in time order), with its index there.
  struct TOutChannel {
    std::string sKey;
    TRecording* source = nullptr;
    int index = 0;
  };
  std::vector<TOutChannel> FChannels;
  std::optional<int64_t> FFromMs, FToMs;  // the range, relative ends resolved
  size_t FRowBytes = 0;
  int64_t FBlockRows = 0;
  TRowsDigest FRowsDigest, FFileDigest;
  std::vector<uint8_t> FRow;  // a row whose cells are rearranged
};

}  // namespace qel
