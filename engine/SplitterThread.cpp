#include "engine/SplitterThread.h"

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/AnswerDispatch.h"
#include "engine/ChannelList.h"
#include "settings/LanguageText.h"
#include "storage/DataFile.h"

namespace qel {
namespace {

// Every worker thread of the process, so that the front end can wait for
// them all before it releases the job record. A thread that has run its body
// moves to gFinished and is joined by the next Create or WaitForAll.
std::mutex gWorkersMutex;
std::condition_variable gWorkersIdle;
std::map<std::thread::id, std::thread> gThreads;
std::vector<std::thread::id> gFinished;
int gRunning = 0;

// Joins the threads that have finished their body. Caller holds the lock.
void ReapFinished() {
  for (const std::thread::id& id : gFinished) {
    auto it = gThreads.find(id);
    if (it == gThreads.end()) continue;
    it->second.join();
    gThreads.erase(it);
  }
  gFinished.clear();
}

}  // namespace

TSplitterThread::TSplitterThread(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher)
    : FMode(Mode), FAnswerProc(std::move(AnswerProc)), FDispatcher(Dispatcher) {}

TSplitterThread::~TSplitterThread() = default;

TSplitterThread* TSplitterThread::Create(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher) {
  auto* worker = new TSplitterThread(Mode, std::move(AnswerProc), Dispatcher);
  std::lock_guard lock(gWorkersMutex);
  ReapFinished();
  ++gRunning;
  std::thread thread([worker] {
    worker->Execute();
    delete worker;  // frees itself after the final answer
    std::lock_guard done(gWorkersMutex);
    gFinished.push_back(std::this_thread::get_id());
    --gRunning;
    gWorkersIdle.notify_all();
  });
  const std::thread::id id = thread.get_id();
  gThreads.emplace(id, std::move(thread));
  return worker;
}

void TSplitterThread::WaitForAll() {
  std::unique_lock lock(gWorkersMutex);
  gWorkersIdle.wait(lock, [] { return gRunning == 0; });
  ReapFinished();
}

int TSplitterThread::Running() {
  std::lock_guard lock(gWorkersMutex);
  return gRunning;
}

// The frame around both passes: exactly one final answer on every path. An
// exception that left the pass is dropped after the final answer, so a damaged
// file never ends the process.
void TSplitterThread::Execute() {
  FResult = rcNoResult;
  FFileHeader.Clear();
  try {
    if (FMode == TSplitMode::smRead) {
      ScanFile();
    } else {
      SplitFile();
    }
  } catch (...) {
    // Reported by the pass as "FEHLER !" (or "Abbruch..") already.
  }
  FOutFile.reset();
  FFileHeader.Clear();
  PostAnswer(FResult, std::string());
}

void TSplitterThread::PostAnswer(uint32_t Index, const std::string& sText) {
  FAnswerIndex = static_cast<int32_t>(Index);
  FAnswerText = sText;
  FDispatcher.RunAndWait([this] { CallAnswerProc(); });
}

void TSplitterThread::CallAnswerProc() {
  if (FAnswerProc) FAnswerProc(static_cast<uint32_t>(FAnswerIndex), FAnswerText);
}

void TSplitterThread::EndOfPassReport(uint32_t successCode, uint32_t successText) {
  if (FResult == successCode) {
    PostAnswer(0, FormatText(successText, std::to_string(FStats.Values)));
  } else if (Terminated()) {
    PostAnswer(0, LoadText(rsCancel));
    FResult = rcStopped;
  } else {
    PostAnswer(0, LoadText(rsError));
  }
}

bool TSplitterThread::IsChannelActive(int Index) const {
  const TChannelList& list = JobRecord();
  return Index >= 0 && Index < list.Count() && list.GetItem(Index).bActive;
}

// True when sFile exists and is the input file itself under another name
// (a relative path, a symbolic or hard link, other letter case on a
// case-insensitive volume).
bool TSplitterThread::IsSameFileAsInput(const std::string& sFile) const {
  struct stat in {}, out {};
  if (::stat(JobRecord().sInpFile.c_str(), &in) != 0 || ::stat(sFile.c_str(), &out) != 0) return false;
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace qel
