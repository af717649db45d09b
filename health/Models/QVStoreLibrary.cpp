/*
 * Tells whether a store library class can be found by name and remembers each answer, found or
 * not, in one shared table.
 */
#include "health/Models/QVStoreLibrary.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/KQShared.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

namespace {

struct QVStoreLibraryBindings {
    std::mutex mutex;
    std::map<std::string, bool> bound;
};

}  // namespace

bool QVStoreLibraryHasClass(const char* className) {
    auto bindings = KQShared<QVStoreLibraryBindings>::get([] { return std::make_shared<QVStoreLibraryBindings>(); });
    std::lock_guard lock(bindings->mutex);
    // An existing name is left as it is, so first is true once per name. The lock covers the
    // lookup too, which keeps two threads from both logging a missing class.
    auto [entry, first] = bindings->bound.try_emplace(className, false);
    if (first) {
        entry->second = KQStoreServicesClassNamed(className) != nullptr;
        if (!entry->second) KQLogError(XJLogDefault(), "Unable to find class %s", className);
    }
    return entry->second;
}
