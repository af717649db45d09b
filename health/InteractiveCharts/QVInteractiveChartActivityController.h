#pragma once

// Stand-in for the activity chart (move, exercise and stand), until the
// activity chart, painted from the chart model, replaces it: it keeps the
// profile and the first date it shows, and its view is an empty chart area.

#include <memory>

#include "platform/core/KQValue.h"
#include "platform/ui/UXViewController.h"

class QVProfile;

class QVInteractiveChartActivityController : public UXViewController {
    KQ_CLASS(QVInteractiveChartActivityController, UXViewController)
public:
    static std::shared_ptr<QVInteractiveChartActivityController> initWithProfileInitialXValue(std::shared_ptr<QVProfile> profile,
                                                                                             KQValue initialXValue);
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const KQValue& initialXValue() const { return initialXValue_; }

protected:
    QVInteractiveChartActivityController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    KQValue initialXValue_;
};
