#pragma once

// The companion settings' notification mute manager: the section
// identifiers whose notifications are muted for the rest of today. In
// memory for the process (reset between tests).

#include <set>
#include <string>

class XTNotificationMuteSettingsManager {
public:
    static XTNotificationMuteSettingsManager& sharedNotificationMuteSettingsManager();
    bool isMutedForTodaySectionIdentifier(const std::string& sectionIdentifier) const;
    void addSectionIdentifiers(const std::set<std::string>& sectionIdentifiers);
    void removeSectionIdentifiers(const std::set<std::string>& sectionIdentifiers);
    std::set<std::string> mutedSectionIdentifiers() const;
};
