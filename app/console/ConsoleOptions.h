// The command line of qel-split, parsed. Kept apart from the tool's logic so
// that an edit of the one does not recompile the other (the parser library is
// heavy to compile).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ChannelList.h"

namespace qel {

struct TConsoleOptions {
  enum class TVerb { Info, Split, Export, Merge };
  TVerb verb = TVerb::Info;
  std::string sInput;               // the one input (info; split or export without --out-dir)
  std::string sOutput;              // its output
  std::vector<std::string> inputs;  // with --out-dir: every input, in order; merge: its inputs
  std::string sOutDir;              // "" for one input and one output
  int jobs = 0;                     // files at once with --out-dir; 0: the number of cores
  int batchItem = -1;               // a child of a batch: the input it handles
  long batchParent = 0;             // a child of a batch: the batch's process id
  std::optional<int32_t> limit;
  std::string sChannels;              // "" and no patterns: every channel without a scan
  std::vector<std::string> patterns;  // --select
  TTimeRange range;
  TCsvFormat csv;
  bool bJson = false;
  bool bVerbose = false;
  // split: deflate threads (zlib; 1 = the one-thread writer) and the
  // compressor ("zlib" or "isal"); unset keeps the defaults of TStorageOptions.
  std::optional<int> threads;
  std::string sCompressor;
  bool bStrict = false;   // an input that ended early exits with exEndedEarly
  bool bNoStats = false;  // info: scan without the channels' statistics (hidden; for the benchmark)
  bool bVerify = false;   // split, merge: read every file written back and compare its rows' digest
  // merge: which channels (TChannelSet) and whether overlapping inputs are merged.
  std::string sChannelSet = "same";
  std::string sOverlap = "refuse";

  bool Batch() const { return !sOutDir.empty(); }
  bool Choosing() const { return !sChannels.empty() || !patterns.empty(); }
  // info: the rows' digest of a choice (channels or a range), not of every row.
  bool DigestChoice() const { return Choosing() || range.Active(); }
};

// Parses argv. Returns the options, or nothing with exitStatus set when the
// run ends here: help or version printed on stdout (0), or a usage error
// printed on stderr (exUsage).
std::optional<TConsoleOptions> ParseCommandLine(int argc, char** argv, int& exitStatus);

// "qel-split 1.0.0"
std::string VersionText();

}  // namespace qel
