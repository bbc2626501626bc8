#include "engine/AnswerDispatch.h"

namespace qel {

bool TAnswerCall::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) {
  lock.unlock();
  const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  for (unsigned i = 1; FState.load(std::memory_order_acquire) == TState::Pending; ++i) {
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= spinUntil) break;  // the clock is not free either
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
  cv.wait(lock, [&] { return !Pending(); });
  return FState.load(std::memory_order_relaxed) == TState::Ran;
}

bool TAnswerQueue::RunAndWait(const std::function<void()>& fn) {
  TAnswerCall call(fn);
  std::unique_lock lock(FMutex);
  if (FClosed) return false;
  FCalls.push_back(&call);
  FPosted.notify_one();
  return call.Wait(lock, FDone);
}

int TAnswerQueue::Serve(std::chrono::milliseconds timeout) {
  std::unique_lock lock(FMutex);
  if (!FPosted.wait_for(lock, timeout, [&] { return !FCalls.empty() || FClosed; })) return 0;
  int count = 0;
  while (!FCalls.empty() && !FClosed) {
    TAnswerCall* call = FCalls.front();
    FCalls.pop_front();
    lock.unlock();
    call->Run();  // the call may Close() the queue; it still counts as run
    lock.lock();
    call->Finish(TAnswerCall::TState::Ran);
    FDone.notify_all();
    ++count;
  }
  return count;
}

void TAnswerQueue::Close() {
  std::lock_guard lock(FMutex);
  FClosed = true;
  for (TAnswerCall* call : FCalls) call->Finish(TAnswerCall::TState::Dropped);
  FCalls.clear();
  FDone.notify_all();
  FPosted.notify_all();
}

}  // namespace qel
