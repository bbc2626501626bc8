// TPass: what the scan, the split and the export share. A pass is made by its
// worker for one run on one job record; it owns its own state, keeps its
// figures in the worker's TPassStats (which every answer hands on) and speaks
// through its worker's TPassLink: the answers and the stop. Private to the
// engine.
//
// Thread affinity: the worker's thread, for the whole life of the pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"

namespace qel {

class TDataFile;
class TDefinitions;
class TRowsDigest;

class TPass {
 public:
  TPass(TPassLink& link, TChannelList& job, TSplitMode mode, TPassStats& stats);
  virtual ~TPass() = default;
  TPass(const TPass&) = delete;
  TPass& operator=(const TPass&) = delete;

  // Runs the pass to its end, with its status answers; the final answer is
  // the worker's. An exception that leaves Run has been reported (rsError or
  // rsCancel, the cause in the figures) already.
  virtual void Run() = 0;
  // After Run, also after an exception: what the pass keeps until the end.
  virtual void Finish() {}
  // The result code of the final answer (rcNoResult until the pass decides).
  uint32_t Result() const { return FResult; }

 protected:
  bool Terminated() const { return FLink.Terminated(); }
  void PostAnswer(uint32_t Index, const std::string& sText) { FLink.PostAnswer(Index, sText); }
  // Ends a pass that could not start: one status text and the result code.
  void EndWith(uint32_t resultCode, const std::string& sText);
  // Counts the block just read and posts its status text, the same text as
  // FormatText(rsBlockRead, number) built without allocating.
  void ReportBlockRead(const TDataFile& input);
  // The closing status text: the total on success, rsCancel after a stop
  // (the result becomes rcStopped and no cause is kept), rsError otherwise.
  void EndOfPassReport(uint32_t successCode, uint32_t successText);

  // Opens the input and checks its header block. Null after the answers of a
  // failure: rsCannotOpenInput with rcInputFailed when it cannot be opened
  // (or its signature runs past the header block), nothing with rcNoResult
  // when it is not a record file or, in smSplit, not the file the scan read.
  std::unique_ptr<TDataFile> OpenInput();

  void NoteError(const std::string& sFile, const std::string& sCause);
  // Keeps the cause of the exception in flight (call inside a catch).
  void NoteFailure(const TDataFile* input, const std::string& sOutFile);
  // The rows end at this block, before its rows, because the definitions do
  // not fit them: noted as the input's end (TInputEndKind::Definitions).
  void EndRowsAt(const TDataFile& input, const std::string& sWhy);
  // A data block's rows end at an implausible time just read from `input`.
  void NoteImplausibleTime(const TDataFile& input);

  // What a pass does with the block just read, by its definitions: handle it
  // (a split writes it, as ever), skip it (a repeat, or a block before any
  // channel, counted), or end the rows before it (FStats.InputEnd and the
  // pass's success code are noted). Before the first data block a split's
  // definitions are compared with the scan's (CompareWithScan).
  enum class TBlockStep { Write, Skip, EndRows };
  TBlockStep CheckDefinitions(TDataFile& input, TDefinitions& definitions, bool& bCompared);
  // The output files that took their names since the last call (OutFiles
  // beyond OutFileDigests) get the rows and digest of fileDigest, which then
  // starts again; cells: the row's cells for a digest of no row.
  void NoteFinishedFiles(TRowsDigest& fileDigest, uint32_t cells);
  // smSplit: throws EInputChanged when the channels found are not those the
  // job lists (the scan's, by their digest, or at least by their number).
  void CompareWithScan(const TDefinitions& definitions) const;

  TChannelList& FJob;
  const TSplitMode FMode;
  TPassStats& FStats;
  uint32_t FResult = rcNoResult;

 private:
  TPassLink& FLink;
  // The block text of the language in force, split at its "%s" at the first
  // block, and the buffer each block text is built in: a block costs no
  // allocation and no table look-up.
  bool FBlockTextSplit = false;
  bool FBlockTextHasNumber = false;  // the text has a "%s"
  std::string FBlockTextHead, FBlockTextTail, FBlockText;
};

}  // namespace qel
