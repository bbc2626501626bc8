// How a worker's answers reach the front end's thread.
//
// The engine knows no toolkit: a front end hands each worker a dispatcher that
// runs a call for the front end and returns once it has run. The window uses
// the toolkit's blocking queued call onto its GUI thread; the console tool, the
// tests and the fuzz targets, which only record answers, use
// TInlineAnswerDispatcher (the call runs on the worker's own thread, no hop).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qel {

// One call handed from a worker to the front end's thread. Its state leaves
// Pending once, under the dispatcher's mutex: Ran after the call has run,
// Dropped when the front end stopped serving before it ran.
class TAnswerCall {
 public:
  enum class TState { Pending, Ran, Dropped };

  explicit TAnswerCall(const std::function<void()>& fn) : FFn(fn) {}
  // Front end's thread, without the dispatcher's mutex.
  void Run() const { FFn(); }
  // With the dispatcher's mutex held.
  bool Pending() const { return FState.load(std::memory_order_relaxed) == TState::Pending; }
  // Front end's thread, with the dispatcher's mutex held; then notify cv.
  void Finish(TState state) { FState.store(state, std::memory_order_release); }
  // Worker, with lock held on entry and exit: waits until the call has left
  // Pending and tells whether it ran. An answer usually runs within
  // microseconds of the front end waking up, so it first waits a little
  // without sleeping: one sleep and wake-up less per answer.
  bool Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv);

 private:
  const std::function<void()>& FFn;
  std::atomic<TState> FState{TState::Pending};
};

class TAnswerDispatcher {
 public:
  virtual ~TAnswerDispatcher() = default;
  // Called on a worker thread. Runs fn on the front end's thread and returns
  // true after it has run; returns false without running it when the front
  // end no longer serves answers. Must not be called on the front end's thread.
  virtual bool RunAndWait(const std::function<void()>& fn) = 0;
};

// Runs each call at once on the calling worker's thread, inside the
// synchronous post: the worker still waits for every answer and answers keep
// their order; only the hand-over between threads is gone (a few hundred
// nanoseconds per answer instead of some microseconds). For front ends whose
// handler only records an answer: it must not wait for the worker, and it may
// touch only what the front end's thread leaves alone until the worker's final
// answer (RunWorker joins the worker before it reads the results).
class TInlineAnswerDispatcher final : public TAnswerDispatcher {
 public:
  bool RunAndWait(const std::function<void()>& fn) override {
    fn();
    return true;
  }
};

}  // namespace qel
