// Reading back what a split (or a merge) wrote: every record file named in
// the pass's figures is read again, all its channels, and its rows and rows'
// digest compared with those noted while it was written.
//
// Thread affinity: the calling thread (it runs its reads there and on one
// helper thread, RunWorker).
#pragma once

#include <string>

#include "engine/WorkerRun.h"
#include "storage/StorageOptions.h"

namespace qel {

struct TVerifyOutcome {
  bool bOk = true;        // every file read back as written
  bool bStopped = false;  // a stop was asked before every file was read
  int files = 0;          // files read back and found as written
  std::string sFile;      // the first file that was not (or could not be read back)
  std::string sCause;     // why, in the language in force
};

// Reads back every file of written.OutFiles (its rows and digest in
// written.OutFileRows and OutFileDigests), two at a time where there are two
// cores; names the first that differs in their order. stopWanted is asked by
// one thread at a time.
TVerifyOutcome VerifyWritten(const TPassStats& written, const TStorageOptions& storage,
                             const TStopQuery& stopWanted = {});

}  // namespace qel
