// The holder of the one system record.
#include <atomic>

#include "quarn/guiservices/system_record.h"

namespace {

std::atomic<qn_system*> g_system{nullptr};

}  // namespace

qn_system* qn_system_get(void) { return g_system.load(); }

void qn_system_set(qn_system* system) { g_system.store(system); }
