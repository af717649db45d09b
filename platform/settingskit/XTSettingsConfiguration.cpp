/*
 * Holds the reporting domain and the search configuration in one process-wide object behind one
 * mutex. Setters move their argument in and getters return a copy, so callers hold no reference
 * into the shared state.
 */
#include "platform/settingskit/XTSettingsConfiguration.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Configuration {
    std::mutex mutex;
    std::string reportingDomain;
    XTSearchConfiguration search;
};

Configuration& configuration() {
    static Configuration shared;
    // A static initialiser runs once, so repeated calls add a single reset hook. The hook can use
    // `shared` without capturing it because that is static too.
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.reportingDomain.clear();
            shared.search = {};
        });
        return true;
    }();
    (void)hooked;
    return shared;
}

}  // namespace

void XTListControllerSetAggregateReportingDomain(std::string domain) {
    std::lock_guard lock(configuration().mutex);
    configuration().reportingDomain = std::move(domain);
}

std::string XTListControllerAggregateReportingDomain() {
    std::lock_guard lock(configuration().mutex);
    return configuration().reportingDomain;
}

void XTSetSearchConfiguration(XTSearchConfiguration search) {
    std::lock_guard lock(configuration().mutex);
    configuration().search = std::move(search);
}

XTSearchConfiguration XTCurrentSearchConfiguration() {
    std::lock_guard lock(configuration().mutex);
    return configuration().search;
}
