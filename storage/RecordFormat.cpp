#include "storage/RecordFormat.h"

#include <atomic>

#include "BuildConfig.h"

namespace qel {
namespace {
// Set once by start-up before any worker runs; read by header checks on any thread.
std::atomic<bool> gInternalMode{false};
}  // namespace

void SetInternalMode(bool bOn) { gInternalMode.store(bOn, std::memory_order_relaxed); }
bool IsInternalMode() { return gInternalMode.load(std::memory_order_relaxed); }
int InternalModeCode() { return QEL_INTERNAL_MODE_CODE; }

}  // namespace qel
