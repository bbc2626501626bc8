#include "engine/MergePass.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/SplitPass.h"
#include "notation/TimeText.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "util/FileUtils.h"
#include "util/Values.h"

namespace qel {
namespace {

// Thrown where the pass has given its answers already (a file that cannot be
// opened, a continuation file that cannot be created): Run only returns.
struct TEnded {};
// A stop was asked between blocks.
struct TStopped {};

[[noreturn]] void Fail(const std::string& sFile, const std::string& sCause) {
  throw EQelError(sFile + ": " + sCause, sFile, sCause);
}

// The bytes of one entry of a per-channel block of that type (a string's
// bytes without their count).
size_t FixedEntrySize(uint16_t type) {
  switch (type) {
    case btChannelIntegers:
    case btChannelWordPairs: return 4;
    case btChannelRecords: return 12;
    default: return 0;  // a string
  }
}

}  // namespace

// One recording: a series of files, and what its first read found.
struct TMergePass::TRecording {
  size_t order = 0;  // among the inputs as given
  std::vector<std::string> files;
  // Its channels' identities ("module\0sensor\0unit\0n", the n-th of that
  // name) in file order, and each one's index.
  std::vector<std::string> keys;
  std::map<std::string, int> index;
  std::vector<std::string> labels;  // "module/sensor [unit]", for the causes
  // Per per-channel block type (in the order first met): the entries by channel.
  std::vector<uint16_t> types;
  std::map<uint16_t, std::vector<std::optional<std::vector<uint8_t>>>> entries;
  std::optional<double> startTime;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> extras;
  bool bRows = false;
  double first = 0.0, lo = 0.0, hi = 0.0;  // first row in file order, earliest, latest (days since 2000)
  std::vector<int> map;                    // per output channel: its index here, -1 when it lacks it
  bool bSameCells = false;                 // map is 0, 1, ... of all its channels: its rows are the output's
};

// The rows of one recording in file order, file after file, read by the rules
// of every pass (TPass::CheckDefinitions). bFirst: the first read, which
// notes the recording's definitions and files.
class TMergePass::TCursor {
 public:
  TCursor(TMergePass& pass, TRecording& recording, bool bFirst) : P(pass), R(recording), FFirst(bFirst) {}

  // The next row: false at the end of the recording. Throws on a fault.
  bool Next() {
    for (;;) {
      if (FInData) {
        while (FInput->EntryFollows()) {
          row = FInput->Buffer().Data() + FInput->BlockPos();
          const double time = FInput->ReadDouble();
          if (!IsPlausibleTime(time)) {  // the rest of this block is dropped, as every pass drops it
            P.NoteImplausibleTime(*FInput);
            break;
          }
          cells = FInput->TakeBytes(FRowValueBytes);
          t = time;
          return true;
        }
        FInData = false;
      }
      if (!NextDataBlock()) return false;
    }
  }

  double t = 0.0;
  const uint8_t* cells = nullptr;
  const uint8_t* row = nullptr;  // the row's bytes as stored: its time, then its cells

 private:
  const std::string& File() const { return R.files[FFile]; }

  void Open() {
    P.FJob.sInpFile = File();  // what OpenInput opens and the causes name
    FInput = P.OpenInput();
    if (!FInput) throw TEnded{};
    FList.Clear();
    FDefinitions = std::make_unique<TDefinitions>(FList, false, File());
    FCompared = false;
    FKeysNoted = false;
  }

  // Moves to the next data block with rows, taking the definitions on the
  // way; false at the end of the last file.
  bool NextDataBlock() {
    for (;;) {
      if (!FInput) {
        if (FFile >= R.files.size()) return false;
        Open();
      }
      if (!FInput->ReadBlock()) {
        if (EndedEarly(FInput->InputEnd())) {
          P.FStats.InputEnd = FInput->InputEnd();
          Fail(File(), FormatOwnText(otMergeInputEnded, {InputEndKindName(FInput->InputEnd().kind)}));
        }
        NoteKeys();
        FInput.reset();
        ++FFile;
        continue;
      }
      if (P.Terminated()) throw TStopped{};
      P.ReportBlockRead(*FInput);
      const TBlockStep step = P.CheckDefinitions(*FInput, *FDefinitions, FCompared);
      if (step == TBlockStep::EndRows) {
        Fail(File(), FormatOwnText(otMergeInputEnded, {P.FStats.InputEnd.sCause}));
      }
      if (step == TBlockStep::Skip) continue;
      const uint16_t type = FInput->BlockType();
      const bool bNote = FFirst && FFile == 0;
      if (IsPerChannelBlock(type)) {
        if (bNote) NoteEntries(type);
      } else if (type == btStartTime) {
        if (bNote && !R.startTime) R.startTime = FInput->ReadDouble();
      } else if (type == btExtra23 || type == btExtra24) {
        if (bNote)
          R.extras.emplace_back(
              type, std::vector<uint8_t>(FInput->Buffer().Data(), FInput->Buffer().Data() + FInput->BlockSize()));
      } else if (type == btData) {
        NoteKeys();
        FRowValueBytes = static_cast<size_t>(FDefinitions->Width()) * sizeof(float);
        FInData = true;
        return true;
      }
    }
  }

  // The channels of the file at hand: the recording's (its first file's),
  // which every later file must repeat.
  void NoteKeys() {
    if (FKeysNoted) return;
    FKeysNoted = true;
    std::vector<std::string> keys, labels;
    std::map<std::string, int> seen;
    for (int i = 0; i < FList.Count(); ++i) {
      const TChannel& c = FList.GetItem(i);
      std::string name = c.sModul + '\0' + c.sName + '\0' + c.sUnit + '\0';
      keys.push_back(name + std::to_string(seen[name]++));
      labels.push_back(c.sModul + "/" + c.sName + " [" + c.sUnit + "]");
    }
    if (FFile == 0 && FFirst) {
      R.keys = std::move(keys);
      R.labels = std::move(labels);
      for (size_t i = 0; i < R.keys.size(); ++i) R.index[R.keys[i]] = static_cast<int>(i);
    } else if (keys != R.keys) {
      Fail(File(), OwnText(otMergeSeriesChanged));
    }
  }

  // The entries of a per-channel block, by channel (those past the channels
  // declared belong to none).
  void NoteEntries(uint16_t type) {
    TDataFile& in = *FInput;
    auto& list = R.entries[type];
    if (std::find(R.types.begin(), R.types.end(), type) == R.types.end()) R.types.push_back(type);
    const size_t fixed = FixedEntrySize(type);
    for (int i = FDefinitions->FirstEntry(); in.EntryFollows(); ++i) {
      const size_t size = fixed != 0 ? fixed : in.ReadWord();
      const uint8_t* bytes = in.TakeBytes(size);
      if (i >= FList.Count()) continue;
      if (list.size() <= static_cast<size_t>(i)) list.resize(static_cast<size_t>(i) + 1);
      list[static_cast<size_t>(i)] = std::vector<uint8_t>(bytes, bytes + size);
    }
    in.RestartBlock();
  }

  TMergePass& P;
  TRecording& R;
  const bool FFirst;
  size_t FFile = 0;
  std::unique_ptr<TDataFile> FInput;
  TChannelList FList;
  std::unique_ptr<TDefinitions> FDefinitions;
  bool FCompared = false;
  bool FKeysNoted = false;
  bool FInData = false;
  size_t FRowValueBytes = 0;
};

TMergePass::TMergePass(TPassLink& link, TChannelList& job, TPassStats& stats)
    : TPass(link, job, TSplitMode::smMerge, stats),
      FOutput(job.sOutFile, std::string(), job.Storage, stats.OutFiles, stats.ReplacedFiles) {
  if (job.MaxFileAmount < kMinRowLimit) job.MaxFileAmount = kMinRowLimit;
}

TMergePass::~TMergePass() = default;

void TMergePass::Refuse(const std::string& sFile, const std::string& sCause) {
  FStats.bRefused = true;
  NoteError(sFile, sCause);
  EndWith(rcNoResult, LoadText(rsError));
}

void TMergePass::Run() {
  // Before writing: the recordings read once and the inputs checked. Nothing
  // is written when any of it fails.
  FindRecordings();
  for (const auto& recording : FRecordings) {
    for (const std::string& sFile : recording->files) {
      if (const std::string sSame = SeriesNameOfInput(FJob.sOutFile, sFile); !sSame.empty()) {
        NoteError(sSame, FormatOwnText(otMergeNoInput, {sFile}));
        return EndWith(rcSameFile, LoadText(rsSameFile));
      }
    }
  }
  try {
    if (!ReadRecordings() || !CheckOverlap() || !ChooseChannels()) return;
  } catch (const TEnded&) {
    // An input that is not a record file, after others were read: the
    // closing text says the pass failed.
    if (FResult == rcNoResult && FStats.BlocksRead > 0) PostAnswer(0, LoadText(rsError));
    return;
  } catch (const TStopped&) {
    return EndOfPassReport(rcSplitDone, rsConverted);
  } catch (...) {
    NoteFailure(nullptr, std::string());
    return EndOfPassReport(rcSplitDone, rsConverted);
  }
  uint64_t bytes = 0;
  for (const auto& recording : FRecordings) {
    for (const std::string& sFile : recording->files) {
      std::error_code ec;
      const uintmax_t size = std::filesystem::file_size(FsPath(sFile), ec);
      if (!ec) bytes += size;
    }
  }
  if (!FOutput.CheckBeforeWriting(bytes, FJob.MaxFileAmount, FJob.bKeepSeriesFiles) || !FOutput.OpenFirst()) {
    NoteError(FJob.sOutFile, FOutput.FailureCause());
    return EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, FJob.sOutFile));
  }

  // Writing: a failure removes the file being written; the files finished
  // before it stay (as a split's). A stop finishes the file being written.
  const auto finish = [&] {
    FlushBlock();
    FOutput.Close();
    NoteFinishedFiles();
    FStats.RowsDigest = FRowsDigest.Text(static_cast<uint32_t>(FChannels.size()));
  };
  try {
    WriteDefinitions();
    WriteRows();
    finish();
    FResult = rcSplitDone;
  } catch (const TEnded&) {
    FOutput.Abandon();
    return;
  } catch (const TStopped&) {
    try {
      finish();
    } catch (...) {
      NoteFailure(nullptr, FOutput.FileName());
      FOutput.Abandon();
    }
  } catch (...) {
    FResult = rcNoResult;
    NoteFailure(nullptr, FOutput.FileName());
    FOutput.Abandon();
    FStats.OutputAtFailure = TOutputAtFailure::Removed;
    FStats.sError += "; " + FormatOwnText(otNotWritten, {FOutput.FileName()});
  }
  if (!FStats.OutFiles.empty()) FStats.OtherSeriesFiles = OtherSeriesFiles(FJob.sOutFile, FStats.OutFiles);
  FStats.bLimitPassedInStream = FOutput.LimitPassedInStream();
  EndOfPassReport(rcSplitDone, rsConverted);
}

// Every input given is the first file of a series, followed here; an input
// that a series given before holds already is taken once.
void TMergePass::FindRecordings() {
  for (const std::string& sGiven : FJob.Merge.inputs) {
    bool bTaken = false;
    for (const auto& recording : FRecordings) {
      for (const std::string& sFile : recording->files) bTaken = bTaken || sFile == sGiven || IsSameFile(sFile, sGiven);
    }
    if (bTaken) {
      FStats.Warnings.push_back(FormatOwnText(otMergeGivenTwice, {sGiven}));
      continue;
    }
    auto recording = std::make_unique<TRecording>();
    recording->order = FRecordings.size();
    std::string sMissing, sLater;
    recording->files = SeriesFiles(sGiven, sMissing, sLater);
    if (!sMissing.empty()) FStats.Warnings.push_back(FormatOwnText(otMergeSeriesGap, {sMissing, sLater}));
    FRecordings.push_back(std::move(recording));
  }
}

// The first read of every recording: its definitions and its rows' times.
bool TMergePass::ReadRecordings() {
  // One recording (a series): nothing to compare it with, so its definitions
  // and first row suffice; its later files are checked as they are copied.
  const bool bOne = FRecordings.size() == 1;
  for (const auto& recording : FRecordings) {
    TRecording& r = *recording;
    TCursor cursor(*this, r, true);
    while (cursor.Next()) {
      const double t = cursor.t;
      if (!r.bRows) {
        r.first = r.lo = r.hi = t;
        r.bRows = true;
      }
      r.lo = std::min(r.lo, t);
      r.hi = std::max(r.hi, t);
      if (bOne) break;
    }
  }
  for (const auto& recording : FRecordings) FOrder.push_back(recording.get());
  // By the first row in file order; recordings without rows last; else as given.
  std::stable_sort(FOrder.begin(), FOrder.end(), [](const TRecording* a, const TRecording* b) {
    if (a->bRows != b->bRows) return a->bRows;
    return a->bRows && a->first < b->first;
  });
  FStats.InputFiles.clear();
  for (const TRecording* r : FOrder)
    FStats.InputFiles.insert(FStats.InputFiles.end(), r->files.begin(), r->files.end());
  return !FOrder.empty();
}

bool TMergePass::CheckOverlap() {
  if (FJob.Merge.bKeepOverlap) return true;
  const auto text = [](double days) { return TimeText(RowTimeMs(days)); };
  for (size_t i = 0; i < FOrder.size(); ++i) {
    for (size_t j = i + 1; j < FOrder.size(); ++j) {
      const TRecording& a = *FOrder[i];
      const TRecording& b = *FOrder[j];
      if (!a.bRows || !b.bRows || a.hi < b.lo || b.hi < a.lo) continue;
      Refuse(b.files.front(), FormatOwnText(otMergeOverlap, {a.files.front(), text(a.lo), text(a.hi), b.files.front(),
                                                             text(b.lo), text(b.hi)}));
      return false;
    }
  }
  return true;
}

// The output's channels by the channel set asked for, each with the
// recording that defines it first in time order.
bool TMergePass::ChooseChannels() {
  const TRecording& earliest = *FOrder.front();
  const TChannelSet set = FJob.Merge.channels;
  std::vector<std::string> keys;
  for (const std::string& sKey : earliest.keys) {
    const bool bEverywhere =
        std::all_of(FOrder.begin(), FOrder.end(), [&](const TRecording* r) { return r->index.count(sKey) != 0; });
    if (bEverywhere || set == TChannelSet::Union) {
      keys.push_back(sKey);
      continue;
    }
    if (set == TChannelSet::Common) continue;
    const auto lacking =
        std::find_if(FOrder.begin(), FOrder.end(), [&](const TRecording* r) { return r->index.count(sKey) == 0; });
    Refuse((*lacking)->files.front(),
           FormatOwnText(otMergeChannelsDiffer, {earliest.labels[static_cast<size_t>(earliest.index.at(sKey))],
                                                 (*lacking)->files.front(), earliest.files.front()}));
    return false;
  }
  for (const TRecording* r : FOrder) {
    for (size_t i = 0; i < r->keys.size(); ++i) {
      if (earliest.index.count(r->keys[i]) != 0) continue;
      if (set == TChannelSet::Same) {
        Refuse(earliest.files.front(),
               FormatOwnText(otMergeChannelsDiffer, {r->labels[i], earliest.files.front(), r->files.front()}));
        return false;
      }
      if (set == TChannelSet::Union && std::find(keys.begin(), keys.end(), r->keys[i]) == keys.end()) {
        keys.push_back(r->keys[i]);
      }
    }
  }
  if (keys.empty() && !earliest.keys.empty()) {
    Refuse(earliest.files.front(), OwnText(otMergeNoCommon));
    return false;
  }
  constexpr size_t kMostCells = (kMaxBlockSize - sizeof(double)) / sizeof(float);
  if (keys.size() > kMostCells) {
    Refuse(earliest.files.front(), FormatOwnText(otTooManyChannels, {std::to_string(kMostCells)}));
    return false;
  }
  for (const std::string& sKey : keys) {
    for (TRecording* r : FOrder) {
      if (const auto at = r->index.find(sKey); at != r->index.end()) {
        FChannels.push_back({sKey, r, at->second});
        break;
      }
    }
  }
  for (const auto& recording : FRecordings) {
    recording->map.clear();
    for (const TOutChannel& c : FChannels) {
      const auto at = recording->index.find(c.sKey);
      recording->map.push_back(at == recording->index.end() ? -1 : at->second);
    }
    recording->bSameCells = recording->map.size() == recording->keys.size();
    for (size_t k = 0; k < recording->map.size() && recording->bSameCells; ++k) {
      recording->bSameCells = recording->map[k] == static_cast<int>(k);
    }
  }
  FRowBytes = sizeof(double) + FChannels.size() * sizeof(float);
  // The range's relative ends count from the earliest recording's first row.
  const int64_t firstMs = earliest.bRows ? RowTimeMs(earliest.first) : 0;
  if (FJob.Range.from) FFromMs = BoundTimeMs(*FJob.Range.from, firstMs);
  if (FJob.Range.to) FToMs = BoundTimeMs(*FJob.Range.to, firstMs);
  return true;
}

// This program's creator blocks, the earliest recording's start time, the
// channels' blocks (modules first) and its extra blocks: every one kept in
// the header store and repeated at the head of each continuation file.
void TMergePass::WriteDefinitions() {
  const TRecording& earliest = *FOrder.front();
  WriteCreatorBlocks(FOutput, FJob.sCreator);
  TDataFile& out = FOutput.File();
  if (earliest.startTime) {
    out.NewBlock(btStartTime);
    out.WriteDouble(*earliest.startTime);
    FOutput.WriteRepeatedBlock();
  }
  std::vector<uint16_t> types{btModules};
  for (const TRecording* r : FOrder) {
    for (const uint16_t type : r->types) {
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  }
  for (const uint16_t type : types) {
    out.NewBlock(type);
    const size_t fixed = FixedEntrySize(type);
    for (const TOutChannel& c : FChannels) {
      const std::vector<uint8_t>* entry = nullptr;
      if (const auto at = c.source->entries.find(type); at != c.source->entries.end()) {
        if (static_cast<size_t>(c.index) < at->second.size() && at->second[static_cast<size_t>(c.index)]) {
          entry = &*at->second[static_cast<size_t>(c.index)];
        }
      }
      if (fixed == 0) {
        out.WriteString(entry ? std::string_view(reinterpret_cast<const char*>(entry->data()), entry->size())
                              : std::string_view());
      } else {
        for (size_t k = 0; k < fixed; ++k) out.WriteByte(entry ? (*entry)[k] : 0);
      }
    }
    FOutput.WriteRepeatedBlock();  // none without channels
  }
  for (const auto& [type, payload] : earliest.extras) {
    out.NewBlock(type);
    for (const uint8_t b : payload) out.WriteByte(b);
    FOutput.WriteRepeatedBlock();
  }
}

void TMergePass::WriteRows() {
  if (!FJob.Merge.bKeepOverlap) {
    for (TRecording* r : FOrder) {
      TCursor cursor(*this, *r, false);
      while (cursor.Next()) PutRow(*r, cursor.t, cursor.row);
    }
    return;
  }
  // Every recording at once, the earliest row next; of equal times the
  // input given first. Read on this thread each: many inputs, no threads.
  const std::optional<TReadMode> read = FJob.Storage.read;
  if (!read) FJob.Storage.read = TReadMode::Serial;
  std::vector<std::unique_ptr<TCursor>> cursors;
  std::vector<bool> live;
  for (const auto& recording : FRecordings) {
    cursors.push_back(std::make_unique<TCursor>(*this, *recording, false));
    live.push_back(cursors.back()->Next());
  }
  FJob.Storage.read = read;
  for (;;) {
    size_t next = cursors.size();
    for (size_t i = 0; i < cursors.size(); ++i) {
      if (live[i] && (next == cursors.size() || cursors[i]->t < cursors[next]->t)) next = i;
    }
    if (next == cursors.size()) return;
    PutRow(*FRecordings[next], cursors[next]->t, cursors[next]->row);
    live[next] = cursors[next]->Next();
  }
}

// One row of a recording into the output, as a split keeps rows: in the
// range and with a value in one of its cells.
void TMergePass::PutRow(const TRecording& recording, double t, const uint8_t* row) {
  const uint8_t* cells = row + sizeof(double);
  ++FStats.RowsRead;
  if (FFromMs || FToMs) {
    const int64_t ms = RowTimeMs(t);
    if ((FFromMs && ms < *FFromMs) || (FToMs && ms >= *FToMs)) return;
  }
  ++FStats.RowsInRange;
  bool bValue = false;
  for (const int i : recording.map) {
    bValue =
        bValue || (i >= 0 && LoadLittle<uint32_t>(cells + static_cast<size_t>(i) * sizeof(float)) != kEmptyCellBits);
  }
  if (!bValue) return;
  if (FBlockRows > 0 && FOutput.File().Buffer().Size() + FRowBytes > kMaxBlockSize) FlushBlock();
  if (FBlockRows == 0) {
    if (FOutput.RowsInFile() > FJob.MaxFileAmount) {
      const bool bOpened = FOutput.OpenNext();
      NoteFinishedFiles();
      if (!bOpened) {
        NoteError(FOutput.FileName(), FOutput.FailureCause());
        EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, FOutput.FileName()));
        throw TEnded{};
      }
    }
    FOutput.File().NewBlock(btData);
  }
  TDataFile& out = FOutput.File();
  if (recording.bSameCells) {  // the row as it is stored
    out.WriteBytes(std::span<const uint8_t>(row, FRowBytes));
  } else {
    FRow.resize(FRowBytes);
    std::memcpy(FRow.data(), row, sizeof(double));
    uint8_t* to = FRow.data() + sizeof(double);
    for (const int i : recording.map) {
      if (i >= 0) {
        std::memcpy(to, cells + static_cast<size_t>(i) * sizeof(float), sizeof(float));
      } else {
        StoreLittle<uint32_t>(to, kEmptyCellBits);
      }
      to += sizeof(float);
    }
    out.WriteBytes(FRow);
  }
  ++FBlockRows;
}

// The data block being composed goes out; its rows are counted once written.
void TMergePass::FlushBlock() {
  if (FBlockRows == 0) return;
  TDataFile& out = FOutput.File();
  const std::span<const uint8_t> payload(out.Buffer().Data(), out.Buffer().Size());
  const auto cells = static_cast<uint32_t>(FChannels.size());
  FRowsDigest.AddRows(cells, payload);
  FFileDigest.AddRows(cells, payload);
  out.WriteBlock();
  FStats.RowsWritten += FBlockRows;
  FStats.Values += FBlockRows * static_cast<int64_t>(FChannels.size());
  FOutput.CountRows(FBlockRows);
  FBlockRows = 0;
}

void TMergePass::NoteFinishedFiles() { TPass::NoteFinishedFiles(FFileDigest, static_cast<uint32_t>(FChannels.size())); }

}  // namespace qel
