// The window's way of running a worker's answers on the GUI thread.
//
// RunAndWait posts the call to the thread this object lives on (the GUI
// thread) as a queued call and waits on its own condition variable until the
// call has run or the dispatcher was closed. A blocking queued connection
// would do the first half, but it cannot be cancelled: a window that stops
// serving answers while a worker waits in one would deadlock at exit.
//
// Thread affinity: create, Close and destroy on the GUI thread; RunAndWait on
// worker threads only.
#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/AnswerDispatch.h"

namespace qel {

class TQtAnswerDispatcher final : public QObject, public TAnswerDispatcher {
  Q_OBJECT

 public:
  explicit TQtAnswerDispatcher(QObject* parent = nullptr);
  // Closes first, so a waiting worker is released.
  ~TQtAnswerDispatcher() override;

  // Worker thread: runs fn on the GUI thread during the event loop's next
  // turn and returns true after it has run; false without running it once
  // Close has been called. fn must not destroy this dispatcher.
  bool RunAndWait(const std::function<void()>& fn) override;

  // GUI thread: stops serving. Calls still waiting are released without
  // running, later ones return false at once. Idempotent.
  void Close();
  bool Closed() const;

 private:
  void Serve(const std::shared_ptr<TAnswerCall>& call);

  mutable std::mutex FMutex;
  std::condition_variable FDone;  // a call ran or was dropped
  std::vector<std::shared_ptr<TAnswerCall>> FPending;
  bool FClosed = false;
};

}  // namespace qel
