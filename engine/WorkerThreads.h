// The process-wide list of worker threads, so that a front end can wait for
// every worker before it releases the job record. A worker's thread is joined
// by the next Start or by WaitForAll once its body has run.
#pragma once

#include <functional>

namespace qel::workers {

// Runs body on a new thread. Throws std::system_error when no thread can be
// started (body then never runs).
void Start(std::function<void()> body);
// Blocks until every body has returned and its thread has ended. Front end's
// thread; answers must be served or the dispatcher closed meanwhile.
void WaitForAll();
// Number of bodies that have not returned yet.
int Running();

}  // namespace qel::workers
