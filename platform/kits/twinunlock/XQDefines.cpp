/*
 * Builds the framework's errors, hands out its log handle, and counts passcode sync calls in an
 * atomic counter that tests can read and reset.
 */
#include "platform/kits/twinunlock/XQDefines.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {

std::atomic<int>& syncs() {
    // Runs once, so the reset hook is registered only once, on first use. The counter is never
    // freed and stays usable during process exit.
    static std::atomic<int>* count = [] {
        auto* made = new std::atomic<int>(0);
        kq::detail::addTestResetHook([] { XQConnectionTesting::reset(); });
        return made;
    }();
    return *count;
}

}  // namespace

KQErrorRef XQError::errorWithCodeDescription(int64_t code, const std::string& description) {
    return KQError::make(XQErrorDomain, code, {{KQLocalizedDescriptionKey, description}});
}

const KQLogHandle& XQLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.twin-unlock", "daemon");
    return handle;
}

void XQConnection::syncPasscodeState() {
    ++syncs();
    KQLogDefault(XQLog(), "passcode state synced");
}

int XQConnectionTesting::syncPasscodeStateCount() { return syncs().load(); }
void XQConnectionTesting::reset() { syncs() = 0; }
