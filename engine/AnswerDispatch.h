// How a worker's answers reach the front end's thread.
//
// The engine knows no toolkit: a front end hands each worker a dispatcher that
// runs a call on the front end's thread and waits until it has run. The window
// uses the toolkit's blocking queued call; the console tool and the tests use
// TAnswerQueue, served by their main thread.
#pragma once

#include <condition_variable>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace qel {

class TAnswerDispatcher {
 public:
  virtual ~TAnswerDispatcher() = default;
  // Called on a worker thread. Runs fn on the front end's thread and returns
  // true after it has run; returns false without running it when the front
  // end no longer serves answers. Must not be called on the front end's thread.
  virtual bool RunAndWait(const std::function<void()>& fn) = 0;
};

// A queue of calls served by one thread (the front end's main thread).
class TAnswerQueue final : public TAnswerDispatcher {
 public:
  bool RunAndWait(const std::function<void()>& fn) override;

  // Front end's thread: runs the calls queued so far, waiting up to timeout
  // for the first one. Returns the number run.
  int Serve(std::chrono::milliseconds timeout);
  // Front end's thread: stops serving. Waiting workers are released (their
  // calls do not run) and later calls return false at once. Idempotent.
  void Close();

 private:
  struct TCall {
    const std::function<void()>* fn;
    bool done = false;
    bool ran = false;
  };
  std::mutex FMutex;
  std::condition_variable FPosted;  // a call arrived (front end waits)
  std::condition_variable FDone;    // a call ran or was dropped (workers wait)
  std::deque<TCall*> FCalls;
  bool FClosed = false;
};

}  // namespace qel
