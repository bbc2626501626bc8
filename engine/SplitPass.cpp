#include "engine/SplitPass.h"

#include "engine/Definitions.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "util/Ansi.h"
#include "util/FileUtils.h"
#include "util/Version.h"

namespace qel {

TSplitPass::TSplitPass(TPassLink& link, TChannelList& job, TSplitMode mode, TPassStats& stats)
    : TWritingPass(link, job, mode, stats),
      FOutput(job.sOutFile, job.sInpFile, job.Storage, stats.OutFiles, stats.ReplacedFiles) {
  if (job.MaxFileAmount < kMinRowLimit) job.MaxFileAmount = kMinRowLimit;
}

bool TSplitPass::OpenOutput(std::string& sCause) {
  if (FOutput.CheckBeforeWriting(FStats.InputSize, FJob.MaxFileAmount, FJob.bKeepSeriesFiles) && FOutput.OpenFirst()) {
    return true;
  }
  sCause = FOutput.FailureCause();
  return false;
}

// The input as a continuation name of the output's series, too.
std::string TSplitPass::OutputThatIsInput(std::string& sCause) const {
  std::string sName = TWritingPass::OutputThatIsInput(sCause);
  if (!sName.empty() || FOutput.OneStream()) return sName;
  sName = SeriesNameOfInput(FJob.sOutFile, FJob.sInpFile);
  if (!sName.empty()) sCause = FormatOwnText(otSeriesHoldsInput, {FJob.sOutFile});
  return sName;
}

// Continuation files of the series beside the ones written, an earlier run's;
// an output that is one stream, when the rows passed the limit.
void TSplitPass::AfterOutput() {
  if (!FStats.OutFiles.empty()) FStats.OtherSeriesFiles = OtherSeriesFiles(FJob.sOutFile, FStats.OutFiles);
  FStats.bLimitPassedInStream = FOutput.LimitPassedInStream();
}

// Writes what one input block contributes to the FOutput. False when the pass
// must end at once because a continuation file could not be created.
bool TSplitPass::TakeBlock(TDataFile& input, const TDefinitions& definitions) {
  if (IsPerChannelBlock(input.BlockType())) {
    CopyChannelEntries(input, definitions.FirstEntry());
    return true;
  }
  switch (input.BlockType()) {
    case btCreatorVersion:
    case btCreatorText:
      if (!FCreatorWritten) {
        FCreatorWritten = true;
        WriteCreatorBlocks(FOutput, FJob.sCreator);
      }
      return true;
    case btStartTime:
    case btExtra23:
    case btExtra24:
      FOutput.File().CopyBlock(input);
      FOutput.WriteRepeatedBlock();
      return true;
    case btData: return SplitDataBlock(input, definitions.Width());
    default: return true;  // the header and unknown types do not reach the output
  }
}

void TSplitPass::CloseOutput() {
  FOutput.Close();
  NoteFinishedFiles();
  NoteRowsDigest();
}

// This program's own creator blocks (a split writes them once where the
// input's first creator block stood).
void WriteCreatorBlocks(TOutputSeries& output, const std::string& sCreator) {
  const std::string exe = GetExeName();
  const std::string program = Utf8ToAnsi(sCreator.empty() ? GetFileName(exe) : sCreator);
  const uint32_t version = GetFileVersion(exe);
  TDataFile& out = output.File();
  out.NewBlock(btCreatorText);
  out.WriteString(program);
  out.WriteString(Utf8ToAnsi(GetFileVersionText(exe)));
  output.WriteRepeatedBlock();
  out.NewBlock(btCreatorVersion);
  out.WriteString(program);
  out.WriteWord(static_cast<uint16_t>(version >> 16));
  out.WriteWord(static_cast<uint16_t>(version & 0xFFFF));
  output.WriteRepeatedBlock();
}

// Rewrites a per-channel block with the entries of the selected channels;
// its first entry belongs to channel firstEntry (a second modules block
// appends channels). Entries pass through unchanged (strings as raw 8-bit
// text, so a stored empty string is written back as one blank).
void TSplitPass::CopyChannelEntries(TDataFile& input, int firstEntry) {
  const uint16_t type = input.BlockType();
  TDataFile& out = FOutput.File();
  out.NewBlock(type);
  for (int i = firstEntry; input.EntryFollows(); ++i) {
    switch (type) {
      case btChannelIntegers: {
        const int32_t v = input.ReadLongint();
        if (IsChannelActive(i)) out.WriteLongint(v);
        break;
      }
      case btChannelWordPairs: {
        const uint16_t a = input.ReadWord();
        const uint16_t b = input.ReadWord();
        if (IsChannelActive(i)) {
          out.WriteWord(a);
          out.WriteWord(b);
        }
        break;
      }
      case btChannelRecords: {
        const uint16_t a = input.ReadWord();
        const uint16_t b = input.ReadWord();
        const float x = input.ReadSingle();
        const float y = input.ReadSingle();
        if (IsChannelActive(i)) {
          out.WriteWord(a);
          out.WriteWord(b);
          out.WriteSingle(x);
          out.WriteSingle(y);
        }
        break;
      }
      default: {  // modules, sensor names, units, channel texts: one string
        const std::string s = input.ReadString();
        if (IsChannelActive(i)) out.WriteString(s);
        break;
      }
    }
  }
  if (out.Buffer().Size() > 0) {
    // The entries kept of two different modules blocks can be the same bytes
    // ([A,B] and [A,C] keeping A), and a reader takes such a block for a
    // repeat, dropping its channels. One byte after the last entry, which no
    // reader reads, makes it new: the channels and the rows read back as
    // written. Only a block of 65535 bytes has no room for it (all of a
    // full input block kept, the same bytes kept before it): the split ends
    // then rather than write what reads back wrong.
    const auto written = [&out] { return std::span<const uint8_t>(out.Buffer().Data(), out.Buffer().Size()); };
    if (type == btModules) {
      if (FWritten.IsRepeat(type, written(), 0)) {
        if (out.Buffer().Size() >= kMaxBlockSize) throw EWriteError(OwnText(otModulesUnwritable));
        out.WriteByte(0);
      }
      FWritten.Note(type, written(), 0);
    }
  }
  FOutput.WriteRepeatedBlock();  // a block without entries is neither stored nor written
}

// Copies the rows of one data block that carry a value in a selected channel,
// with the values of the selected channels only. Returns false when the pass
// must end at once because a continuation file could not be created.
bool TSplitPass::SplitDataBlock(TDataFile& input, int width) {
  if (FOutput.RowsInFile() > FJob.MaxFileAmount) {
    const bool bOpened = FOutput.OpenNext();
    NoteFinishedFiles();
    if (!bOpened) {
      NoteError(FOutput.FileName(), FOutput.FailureCause());
      EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, FOutput.FileName()));
      return false;
    }
  }

  TDataFile& out = FOutput.File();
  out.NewBlock(btData);
  int64_t rows = 0, values = 0;
  ForEachKeptRow(input, width, [&](double t, std::span<const float> kept) {
    out.WriteDouble(t);
    for (const float value : kept) out.WriteSingle(value);
    values += static_cast<int64_t>(kept.size());
    ++rows;
  });
  // The block's payload is the rows in the digest's bytes.
  const uint32_t cells = KeptCells(width);
  const std::span<const uint8_t> payload(out.Buffer().Data(), out.Buffer().Size());
  FRowsDigest.AddRows(cells, payload);
  FFileDigest.AddRows(cells, payload);
  out.WriteBlock();  // data blocks never go into the header store
  // Counted once written: the rows of a block cut short by a damaged row are
  // lost with it, and the figures say what the files hold.
  FStats.Values += values;
  FStats.RowsWritten += rows;
  FOutput.CountRows(rows);
  return true;
}

}  // namespace qel
