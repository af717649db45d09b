#pragma once

// Restores the health framework's health-records authorization-settings
// activity as the chain Rivora Data tab, health-records category, records
// page, that app's authorization settings.

#include <memory>
#include <optional>

#include "health/QVUserActivityManager.h"
#include "platform/core/KQObject.h"

class QVClinicalUserActivityPolicy : public KQObject, public QVUserActivityPolicy {
    KQ_CLASS(QVClinicalUserActivityPolicy, KQObject)

public:
    static std::shared_ptr<QVClinicalUserActivityPolicy> init();

    bool decidesActivity(const UXUserActivity& activity) override;
    // None for other activities, and for one without a bundle identifier.
    std::optional<KQArray> activityChainForActivity(const UXUserActivity& activity) override;
    bool _isAuthorizationSettingsActivity(const UXUserActivity& activity) const;
    std::optional<KQArray> _activityChainForAuthorizationSettingsActivity(const UXUserActivity& activity);

protected:
    QVClinicalUserActivityPolicy() = default;
};
