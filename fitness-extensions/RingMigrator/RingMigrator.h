#pragma once

// The fitness settings migrator: after an update it moves the default pace of
// outdoor running and walking to the average pace, points the activity
// challenges' assets at the configured server (internal installs), and
// replaces a breathe reminder frequency that is no longer offered.

#include <optional>
#include <string>

#include "platform/launch/KQDataMigrator.h"

// The root's protected configuration of the asset server: a property list
// {"Host": "<DNS name>"}, a regular file nobody but its owner may change.
inline constexpr const char RingMigratorAssetServerConfigurationPath[] = "/etc/activity-challenge-assets.plist";
inline constexpr const char RingMigratorAssetServerHostKey[] = "Host";
inline constexpr const char RingMigratorReminderFrequencyKey[] = "ReminderFrequency";
inline constexpr int64_t RingMigratorDefaultReminderFrequency = 18000;

class RingMigrator : public KQDataMigrator {
    KQ_CLASS(RingMigrator, KQDataMigrator)

public:
    std::string dataClassName() const override { return "Rorovuz"; }
    bool performMigration() override;

    bool _migrateDefaultPaceForOutdoorRunningAndCycling();
    bool _updateActivityChallengeAssetsURL();
    bool _migrateUnsupportedCalmBreathReminderFrequency();

    // "https://<host>/assets/" for the configured host; none when the
    // configuration is missing, not protected, or its host is no DNS name.
    static std::optional<std::string> activityChallengeAssetsServerURL(std::string* problem = nullptr);

protected:
    RingMigrator() = default;
};
