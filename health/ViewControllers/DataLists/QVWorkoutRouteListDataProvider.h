#pragma once

// The list of every stored workout route, newest first, and the display type
// it is made for. The type belongs to no registry entry: the workouts page
// makes a fresh one each time it opens the list or its sources. Main thread.

#include <memory>
#include <string>

#include "health/ViewControllers/DataLists/QVSampleListDataProvider.h"
#include "platform/kits/healthinterface/XJDisplayType.h"

class QVWorkoutRouteListDataProvider;

// The display type of workout routes: category 2, the route series type.
class QVWorkoutRouteDisplayType {
public:
    // Outside the registry's identifiers, so no registry lookup finds it.
    static constexpr int64_t kIdentifier = -102;
    static constexpr int64_t kCategoryIdentifier = XJDisplayCategoryIdentifierFitness;
    // A new display type on every call; nothing is cached.
    static XJDisplayTypeRef sharedDisplayType();
    // The unit controller and the flag are not used.
    static std::shared_ptr<QVWorkoutRouteListDataProvider> qv_listViewControllerDataProviderWithProfile(
        const XJDisplayTypeRef& type, const std::shared_ptr<QVProfile>& profile);
};

class QVWorkoutRouteListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVWorkoutRouteListDataProvider, QVSampleListDataProvider)

public:
    static std::shared_ptr<QVWorkoutRouteListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                       const std::shared_ptr<QVProfile>& profile);

    std::vector<XJSampleTypeRef> sampleTypes() override;
    KQOptionalPredicate predicateForType(const XJSampleTypeRef&) override { return std::nullopt; }
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>&) override { return ""; }
    // The platform's route page of the row's route, with this provider as its delegate.
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath indexPath) override;

protected:
    QVWorkoutRouteListDataProvider() = default;
};
