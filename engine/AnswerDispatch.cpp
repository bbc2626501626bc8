/*
 * Lets a worker wait for its handed-over call in two stages: a short spin on the atomic state,
 * then a sleep on the condition variable.
 */
#include "engine/AnswerDispatch.h"

#include <chrono>

namespace qel {

bool TAnswerCall::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) {
  // Finish runs under this mutex, so spinning with it held would keep the state Pending.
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

}  // namespace qel
