#include "engine/WorkerThreads.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::workers {
namespace {

std::mutex gMutex;
std::condition_variable gIdle;                    // gRunning dropped to 0
std::map<std::thread::id, std::thread> gThreads;  // every thread not joined yet
std::vector<std::thread::id> gFinished;           // bodies that have returned
int gRunning = 0;

// Joins the threads whose body has returned. Caller holds gMutex.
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

void Start(std::function<void()> body) {
  std::lock_guard lock(gMutex);
  ReapFinished();
  std::thread thread([body = std::move(body)] {
    body();
    std::lock_guard done(gMutex);
    gFinished.push_back(std::this_thread::get_id());
    --gRunning;
    gIdle.notify_all();
  });
  ++gRunning;  // under the lock, so the thread cannot count down first
  const std::thread::id id = thread.get_id();
  gThreads.emplace(id, std::move(thread));
}

void WaitForAll() {
  std::unique_lock lock(gMutex);
  gIdle.wait(lock, [] { return gRunning == 0; });
  ReapFinished();
}

int Running() {
  std::lock_guard lock(gMutex);
  return gRunning;
}

}  // namespace qel::workers
