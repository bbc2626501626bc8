#include "app/window/QtAnswerDispatch.h"

#include <QThread>

#include <algorithm>

namespace qel {

TQtAnswerDispatcher::TQtAnswerDispatcher(QObject* parent) : QObject(parent) {}

TQtAnswerDispatcher::~TQtAnswerDispatcher() { Close(); }

bool TQtAnswerDispatcher::RunAndWait(const std::function<void()>& fn) {
  // On the GUI thread the queued call could never run while we wait.
  if (QThread::currentThread() == thread()) return false;
  auto call = std::make_shared<TAnswerCall>(fn);
  std::unique_lock lock(FMutex);
  if (FClosed) return false;
  FPending.push_back(call);
  // Posted under the lock: Close (and so the destructor) cannot slip in
  // between the check above and the post.
  QMetaObject::invokeMethod(
      this, [this, call] { Serve(call); }, Qt::QueuedConnection);
  return call->Wait(lock, FDone);
}

void TQtAnswerDispatcher::Serve(const std::shared_ptr<TAnswerCall>& call) {
  {
    std::lock_guard lock(FMutex);
    if (!call->Pending()) return;  // dropped by Close; its worker has gone on
    std::erase(FPending, call);
  }
  // Marks the call done even when fn throws, so its worker never hangs.
  struct TFinish {
    TQtAnswerDispatcher* self;
    TAnswerCall* call;
    ~TFinish() {
      {
        std::lock_guard lock(self->FMutex);
        call->Finish(TAnswerCall::TState::Ran);
      }
      self->FDone.notify_all();
    }
  } finish{this, call.get()};
  call->Run();
}

void TQtAnswerDispatcher::Close() {
  {
    std::lock_guard lock(FMutex);
    FClosed = true;
    for (const auto& call : FPending) call->Finish(TAnswerCall::TState::Dropped);
    FPending.clear();
  }
  FDone.notify_all();
}

bool TQtAnswerDispatcher::Closed() const {
  std::lock_guard lock(FMutex);
  return FClosed;
}

}  // namespace qel
