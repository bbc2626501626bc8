#include "engine/Verify.h"

#include "engine/ChannelList.h"
#include "settings/OwnText.h"

namespace qel {

TVerifyOutcome VerifyWritten(const TPassStats& written, const TStorageOptions& storage, const TStopQuery& stopWanted) {
  TVerifyOutcome outcome;
  for (size_t i = 0; i < written.OutFiles.size(); ++i) {
    const std::string& sFile = written.OutFiles[i];
    TChannelList job;
    job.sInpFile = sFile;
    job.Storage = storage;
    job.OutFormat = TOutputFormat::Digest;
    // Every channel of the file: each row written holds a value.
    const TWorkerResult run = RunWorker(TSplitMode::smAutoSplit, job, {}, stopWanted);
    if (run.code == rcStopped) {
      outcome.bStopped = true;
      return outcome;
    }
    const bool bRead = run.code == rcSplitDone && !EndedEarly(run.stats.InputEnd) && !run.stats.RowsDigest.empty();
    const bool bKnown = i < written.OutFileDigests.size() && i < written.OutFileRows.size();
    if (bRead && bKnown && run.stats.RowsWritten == written.OutFileRows[i] &&
        run.stats.RowsDigest == written.OutFileDigests[i] && run.stats.ImplausibleBlocks == 0) {
      ++outcome.files;
      continue;
    }
    outcome.bOk = false;
    outcome.sFile = sFile;
    if (!bRead) {
      std::string sWhy = run.stats.sError;
      if (sWhy.empty()) sWhy = InputEndKindName(run.stats.InputEnd.kind);
      outcome.sCause = FormatOwnText(otVerifyUnreadable, {sWhy});
    } else {
      outcome.sCause = FormatOwnText(otVerifyDiffers, {std::to_string(run.stats.RowsWritten), run.stats.RowsDigest,
                                                       bKnown ? std::to_string(written.OutFileRows[i]) : "?",
                                                       bKnown ? written.OutFileDigests[i] : "?"});
    }
    return outcome;
  }
  return outcome;
}

}  // namespace qel
