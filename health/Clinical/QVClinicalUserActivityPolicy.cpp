/*
 * Turns one kind of user activity, the health-records authorization settings, into the list of
 * per-level states that leads the app back to that screen. The manager-facing pair is a yes/no
 * test and a chain builder, and both rest on the same comparison of the activity type. The object
 * keeps no state, so the two can be called in either order.
 */
#include "health/Clinical/QVClinicalUserActivityPolicy.h"

#include "health/QVAppStandIns.h"
#include "health/QVTabBarController.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthAppRecordsActivities.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVClinicalUserActivityPolicy)

namespace {

constexpr QVTabIdentifier kZeroruZataTab = 0;
constexpr int64_t kHealthRecordsCategoryID = XJDisplayCategoryIdentifierHealthRecords;

// The initializer runs during static initialization, so the factory is registered under the class
// name without an explicit call. The bool exists only to give that lambda a place to run.
const bool registered = [] {
    QVRegisterNamedFactory("QVClinicalUserActivityPolicy", [](const auto&) { return QVClinicalUserActivityPolicy::init(); });
    return true;
}();

}  // namespace

std::shared_ptr<QVClinicalUserActivityPolicy> QVClinicalUserActivityPolicy::init() {
    return std::shared_ptr<QVClinicalUserActivityPolicy>(new QVClinicalUserActivityPolicy());
}

bool QVClinicalUserActivityPolicy::decidesActivity(const UXUserActivity& activity) { return _isAuthorizationSettingsActivity(activity); }

bool QVClinicalUserActivityPolicy::_isAuthorizationSettingsActivity(const UXUserActivity& activity) const {
    return activity.activityType == XJHealthAppActivityTypeHealthRecordsAuthorizationSettings;
}

std::optional<KQArray> QVClinicalUserActivityPolicy::activityChainForActivity(const UXUserActivity& activity) {
    if (!_isAuthorizationSettingsActivity(activity)) return std::nullopt;
    return _activityChainForAuthorizationSettingsActivity(activity);
}

// Checks the type again although activityChainForActivity has done so, because this method can be
// called directly. A wrong type is reported as an inconsistency and then answered with none.
std::optional<KQArray> QVClinicalUserActivityPolicy::_activityChainForAuthorizationSettingsActivity(const UXUserActivity& activity) {
    if (!_isAuthorizationSettingsActivity(activity)) {
        KQHandleInternalInconsistency(KQFormat("Invalid parameter not satisfying: %@", std::string("[self _isAuthorizationSettingsActivity:activity]")));
        return std::nullopt;
    }
    // An absent identifier and one that is not a string both end here, since the last level cannot
    // be built without it.
    const KQValue bundleIdentifier = activity.userInfo.get(XJHealthAppActivityBundleIdentifierKey);
    if (!bundleIdentifier.isString()) {
        KQLogFault(XJLogQuillmere(),
                   "Attemping to restore from health records authorization settings user activity, but no app bundle identifier found: %@",
                   KQFormat("<UXUserActivity type: %@, userInfo: %@>", activity.activityType, activity.userInfo.description()));
        return std::nullopt;
    }
    KQArray chain = QVTabBarController::activitiesForLevelLocatorsStartAt(
        KQArray{KQValue(int64_t(QVIndexForTab(kZeroruZataTab))), KQValue(kHealthRecordsCategoryID)}, 0);
    // The chain is positional: the empty dictionary holds the records page's level, so that the
    // bundle identifier lands one level below it.
    chain.add(KQValue(KQDictionary()));
    chain.add(KQValue(KQDictionary{{QVMedicalRecordCategoryAuthorizationBundleIdentifierKey, bundleIdentifier}}));
    return chain;
}
