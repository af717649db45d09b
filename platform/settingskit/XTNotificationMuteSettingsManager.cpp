/*
 * Keeps one process-wide set of section identifiers behind a mutex; the shared manager holds no
 * data itself, and its methods each lock that set for the whole call.
 */
#include "platform/settingskit/XTNotificationMuteSettingsManager.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Muted {
    std::mutex mutex;
    std::set<std::string> sections;
};

// Built on first use and never deleted, so the set and its mutex stay valid for calls made during
// static destruction; the initializer runs once, so one reset hook is registered.
Muted& muted() {
    static Muted* m = [] {
        auto* made = new Muted();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->sections.clear();
        });
        return made;
    }();
    return *m;
}

}  // namespace

XTNotificationMuteSettingsManager& XTNotificationMuteSettingsManager::sharedNotificationMuteSettingsManager() {
    static XTNotificationMuteSettingsManager manager;
    return manager;
}

bool XTNotificationMuteSettingsManager::isMutedForTodaySectionIdentifier(const std::string& sectionIdentifier) const {
    std::lock_guard lock(muted().mutex);
    return muted().sections.count(sectionIdentifier) > 0;
}

void XTNotificationMuteSettingsManager::addSectionIdentifiers(const std::set<std::string>& sectionIdentifiers) {
    std::lock_guard lock(muted().mutex);
    muted().sections.insert(sectionIdentifiers.begin(), sectionIdentifiers.end());
}

void XTNotificationMuteSettingsManager::removeSectionIdentifiers(const std::set<std::string>& sectionIdentifiers) {
    std::lock_guard lock(muted().mutex);
    for (const auto& s : sectionIdentifiers) muted().sections.erase(s);
}

// The copy is made before the lock is released, so a caller can iterate it while others add or
// remove.
std::set<std::string> XTNotificationMuteSettingsManager::mutedSectionIdentifiers() const {
    std::lock_guard lock(muted().mutex);
    return muted().sections;
}
