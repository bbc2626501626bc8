// TQtAnswerDispatcher: calls from worker threads run on the GUI thread in
// order, each worker waiting for its own; Close releases a waiting worker
// without running its call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include "app/window/QtAnswerDispatch.h"
#include "app/window/tests/WindowFixture.h"

namespace qel::test {
namespace {

TEST(QtAnswerDispatcher, RunsEachCallOnTheGuiThreadInOrder) {
  TQtAnswerDispatcher dispatcher;
  std::vector<int> order;
  bool allOnGui = true;
  std::atomic<int> returned{0};
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      const bool ran = dispatcher.RunAndWait([&, i] {
        allOnGui = allOnGui && QThread::currentThread() == qApp->thread();
        order.push_back(i);
      });
      // The call has run before RunAndWait returns.
      if (ran && static_cast<int>(order.size()) == i + 1) ++returned;
    }
  });
  ASSERT_TRUE(ServeUntil([&] { return returned == 50; }));
  worker.join();
  EXPECT_TRUE(allOnGui);
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
}

// Swallows the queued calls posted to an object: a call that arrived is
// certainly posted, and its worker certainly waits, since it is never served.
class SwallowCalls : public QObject {
 public:
  std::atomic<int> arrived{0};
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MetaCall) return false;
    ++arrived;
    return true;
  }
};

TEST(QtAnswerDispatcher, CloseReleasesAWaitingWorkerWithoutRunningItsCall) {
  TQtAnswerDispatcher dispatcher;
  SwallowCalls swallow;
  dispatcher.installEventFilter(&swallow);
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  std::thread worker([&] { result = dispatcher.RunAndWait([&] { ran = true; }) ? 1 : 0; });
  ASSERT_TRUE(ServeUntil([&] { return swallow.arrived == 1; }));
  EXPECT_EQ(result, -1);  // still waiting
  dispatcher.Close();
  worker.join();  // hangs here if Close did not release it
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran);

  bool later = true;
  std::thread([&] { later = dispatcher.RunAndWait([&] { ran = true; }); }).join();
  EXPECT_FALSE(later);
  EXPECT_EQ(swallow.arrived, 1);  // nothing posted after Close
  EXPECT_FALSE(ran);
}

TEST(QtAnswerDispatcher, RefusesACallFromTheGuiThread) {
  TQtAnswerDispatcher dispatcher;
  bool ran = false;
  EXPECT_FALSE(dispatcher.RunAndWait([&] { ran = true; }));  // would never be served
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qel::test
