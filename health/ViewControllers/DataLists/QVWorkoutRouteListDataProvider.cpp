/*
 * Builds the display type of workout routes from a dictionary and supplies the list made for it:
 * the sample type to show, the text of a row and the page a row opens. The type's factory method
 * passes type and profile on to the provider's own initializer, and rows are then read through the
 * inherited samples().
 */
#include "health/ViewControllers/DataLists/QVWorkoutRouteListDataProvider.h"

#include "health/QVProfile.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJWorkoutRouteTableViewController.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(QVWorkoutRouteListDataProvider)

XJDisplayTypeRef QVWorkoutRouteDisplayType::sharedDisplayType() {
    KQDictionary row;
    row.set(XJDisplayTypeLookupKeyIdentifier, kIdentifier);
    row.set(XJDisplayTypeLookupKeyCategory, kCategoryIdentifier);
    row.set(XJDisplayTypeLookupKeyDisplayName, "WORKOUT_ROUTE");
    row.set(XJDisplayTypeLookupKeyKind, "series");
    row.set(XJDisplayTypeLookupKeyObjectType, XJWorkoutRouteTypeIdentifier);
    return XJDisplayType::initFromDictionary(row);
}

std::shared_ptr<QVWorkoutRouteListDataProvider> QVWorkoutRouteDisplayType::qv_listViewControllerDataProviderWithProfile(
    const XJDisplayTypeRef& type, const std::shared_ptr<QVProfile>& profile) {
    return QVWorkoutRouteListDataProvider::initWithDisplayTypeProfile(type, profile);
}

std::shared_ptr<QVWorkoutRouteListDataProvider> QVWorkoutRouteListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    // The constructor is protected, out of reach of std::make_shared, so the object is made with
    // new and set up by the inherited initializer.
    std::shared_ptr<QVWorkoutRouteListDataProvider> made(new QVWorkoutRouteListDataProvider());
    made->_initWithDisplayTypeProfile(std::move(displayType), profile);
    return made;
}

std::vector<XJSampleTypeRef> QVWorkoutRouteListDataProvider::sampleTypes() { return {XJSeriesType::workoutRouteType()}; }

std::string QVWorkoutRouteListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    // A null object, or one that is not a sample, casts to null and gives an empty text.
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    return sample ? XJFormattedStringForDate(sample->endDate()) : "";
}

std::shared_ptr<UXViewController> QVWorkoutRouteListDataProvider::viewControllerForItemAtIndexPath(UXIndexPath indexPath) {
    // Only the row picks the sample, and it must not be negative: the cast to size_t would turn -1
    // into a huge index.
    auto route = std::dynamic_pointer_cast<const XJWorkoutRoute>(samples()->sampleAtIndex(size_t(indexPath.row)));
    auto held = profile();
    return XJWorkoutRouteTableViewController::initWithWorkoutRouteHealthStoreDelegate(
        route, held ? held->healthStore() : nullptr, std::static_pointer_cast<KQObject>(shared_from_this()));
}
