#include "engine/AnswerDispatch.h"

namespace qel {

bool TAnswerQueue::RunAndWait(const std::function<void()>& fn) {
  TCall call{&fn};
  std::unique_lock lock(FMutex);
  if (FClosed) return false;
  FCalls.push_back(&call);
  FPosted.notify_one();
  FDone.wait(lock, [&] { return call.done; });
  return call.ran;
}

int TAnswerQueue::Serve(std::chrono::milliseconds timeout) {
  std::unique_lock lock(FMutex);
  if (!FPosted.wait_for(lock, timeout, [&] { return !FCalls.empty() || FClosed; })) return 0;
  int count = 0;
  while (!FCalls.empty() && !FClosed) {
    TCall* call = FCalls.front();
    FCalls.pop_front();
    lock.unlock();
    (*call->fn)();  // the call may Close() the queue; it still counts as run
    lock.lock();
    call->ran = true;
    call->done = true;
    FDone.notify_all();
    ++count;
  }
  return count;
}

void TAnswerQueue::Close() {
  std::lock_guard lock(FMutex);
  FClosed = true;
  for (TCall* call : FCalls) call->done = true;
  FCalls.clear();
  FDone.notify_all();
  FPosted.notify_all();
}

}  // namespace qel
