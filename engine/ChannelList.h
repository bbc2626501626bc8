// The job record: the channels of a record file plus the job's parameters and
// what the scan found. A value owned by its caller: the window keeps one, the
// console tool one per input, a test one per case; records share nothing, so
// passes on different records may run at the same time.
//
// Hand-over rule (there is no lock): the caller writes the record before it
// hands it to a worker and touches it again only inside the worker's answers,
// which run while the worker waits, or after the final answer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ChannelStats.h"
#include "notation/TimeText.h"
#include "storage/FileId.h"
#include "storage/StorageOptions.h"

namespace qel {

struct TChannel {
  bool bActive = false;  // selected for the output
  std::string sModul;    // module name (UTF-8)
  std::string sName;     // sensor name
  std::string sUnit;     // unit
  int64_t Amount = 0;    // values the scan counted (64-bit: long recordings pass 2^31)
  TChannelStats Stats;   // what the scan found in the values (engine/ChannelStats.h)
};

// The rows a split or an export keeps by their time: from <= t < to, each end
// optional; a relative end counts from the first row of the input.
struct TTimeRange {
  std::optional<TTimeBound> from;
  std::optional<TTimeBound> to;
  bool Active() const { return from || to; }
};

// The input a scan read, for a split of the channels it listed: the split
// refuses to read another file under the same name, or one whose channels
// are not those listed.
struct TScannedInput {
  bool bKnown = false;       // a scan read the definitions up to its first data block
  TFileId file;              // the file the scan opened
  uint64_t definitions = 0;  // TDefinitions::Digest at the first data block (or the end)
};

// What a split writes: record files (the family's), one CSV file, the rows
// handed to the caller's TRowReceiver (a library's reading), or nothing but
// the rows' digest of what a split would write (TPassStats::RowsDigest).
enum class TOutputFormat { Record, Csv, Rows, Digest };

// Takes the rows a split keeps, a data block's at a time (OutFormat Rows).
// Called on the worker's thread; an exception it throws fails the pass with
// its text as the cause.
class TRowReceiver {
 public:
  // timesMs: the rows' times, ms since 2000-01-01 (RowTimeMs); values: row
  // after row, one value per ticked channel in file order (the empty-cell
  // marker kept as it is stored). Valid during the call only.
  virtual void TakeRows(std::span<const int64_t> timesMs, std::span<const float> values) = 0;

 protected:
  ~TRowReceiver() = default;
};

// The CSV file of an export: RFC 4180 fields, UTF-8.
struct TCsvFormat {
  char cDelimiter = ',';
  char cDecimal = '.';
  bool bBom = false;  // a byte order mark first, for spreadsheets that need it
};

// Which channels a merge writes: those every input has alike (Same: else it
// is refused), of any input (Union: empty cells where an input lacks one) or
// of every input (Common).
enum class TChannelSet { Same, Union, Common };

// A merge (TSplitMode::smMerge): the inputs as given, each the first file of
// a series that is followed; the rows of two inputs may overlap in time only
// with bKeepOverlap (merged in time order, stable by the order given).
struct TMergeJob {
  std::vector<std::string> inputs;
  TChannelSet channels = TChannelSet::Same;
  bool bKeepOverlap = false;
};

class TChannelList {
 public:
  static constexpr int kMaxChannels = 65535;

  double StartTime = 0.0;           // days since 1899-12-30, fraction = time of day
  double FirstTime = 0.0;           // earliest plausible row time, seconds since 2000-01-01
  double LastTime = 0.0;            // latest plausible row time, same unit
  double FileOrderFirstTime = 0.0;  // the first plausible row's time in file order, same unit;
                                    // relative range ends count from it
  TEnvelopeGrid Grid;               // the time buckets of every channel's Stats.Envelope
  int32_t MaxFileAmount = 0;        // row limit per output file
  // Split: refuse before writing when continuation files of the output's
  // series lie there already (they could be replaced, or taken for this
  // run's); otherwise those replaced are named (TPassStats::ReplacedFiles).
  bool bKeepSeriesFiles = false;
  std::string sInpFile;
  std::string sOutFile;  // first output file
  // The program a split's creator blocks name; empty: the running program's
  // file name (a library names itself, not the interpreter that loaded it).
  // The version is this build's either way.
  std::string sCreator;
  TStorageOptions Storage;  // how both passes read and write; set once by the program
  TTimeRange Range;         // split: rows outside are dropped (default: all rows)
  TOutputFormat OutFormat = TOutputFormat::Record;
  TCsvFormat Csv;                // OutFormat Csv only
  TRowReceiver* Rows = nullptr;  // OutFormat Rows only; not owned (Digest: none)
  TScannedInput Scanned;         // set by a scan; checked by a split in smSplit
  TMergeJob Merge;               // smMerge only (sInpFile: the file being read)

  int Count() const { return static_cast<int>(FItems.size()); }
  // Throws std::out_of_range for an index outside 0..Count()-1.
  TChannel& GetItem(int Index);
  const TChannel& GetItem(int Index) const;
  // Appends a channel with default fields. Throws std::length_error at
  // kMaxChannels: a modules block holds at most 32767 entries, and no data
  // row can hold more than 16381 values, so only a damaged or hostile file
  // (a zlib bomb of module blocks) gets there, and the list must not grow
  // with it.
  TChannel& Add();
  void Clear();  // frees the channels; the other fields keep their values

 private:
  std::vector<std::unique_ptr<TChannel>> FItems;
};

// A job record for another pass over a scanned file, beside the scan's own
// (the record cannot be copied): the file, its times, its storage options,
// the scan's check and each channel's module, sensor, unit and count; no
// tick, no statistics, nothing of an output. Read `scanned` only while no
// worker uses it.
TChannelList CopyScanned(const TChannelList& scanned);

}  // namespace qel
