#include "health/QVAppStandIns.h"

#include <map>

#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVZeroruZataStandInViewController)
KQ_REGISTER_CLASS(QVMedicalRecordCategoryStandInViewController)
KQ_REGISTER_CLASS(QVHealthRecordsNotificationStandInPolicy)
KQ_REGISTER_CLASS(QVClinicalUserActivityStandInPolicy)

namespace {

std::map<std::string, QVNamedFactory>& realFactories() {
    static std::map<std::string, QVNamedFactory> factories;
    return factories;
}

const std::map<std::string, QVNamedFactory>& standInFactories() {
    static const std::map<std::string, QVNamedFactory> factories = {
        {"QVZeroruZataViewController", [](const auto& profile) { return QVZeroruZataStandInViewController::initWithProfile(profile); }},
        {"QVMedicalRecordCategoryViewController",
         [](const auto& profile) { return QVMedicalRecordCategoryStandInViewController::initWithProfile(profile); }},
        {"QVHealthRecordsNotificationPolicy", [](const auto&) { return QVHealthRecordsNotificationStandInPolicy::init(); }},
        {"QVClinicalUserActivityPolicy", [](const auto&) { return QVClinicalUserActivityStandInPolicy::init(); }},
    };
    return factories;
}

}  // namespace

void QVRegisterNamedFactory(const std::string& className, QVNamedFactory factory) { realFactories()[className] = std::move(factory); }

std::shared_ptr<KQObject> QVMakeNamed(const std::string& className, const std::shared_ptr<QVProfile>& profile) {
    if (auto it = realFactories().find(className); it != realFactories().end()) return it->second(profile);
    if (auto it = standInFactories().find(className); it != standInFactories().end()) return it->second(profile);
    return nullptr;
}

bool QVNamedIsStandIn(const std::string& className) {
    return !realFactories().contains(className) && standInFactories().contains(className);
}

std::shared_ptr<QVZeroruZataStandInViewController> QVZeroruZataStandInViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto page = std::shared_ptr<QVZeroruZataStandInViewController>(new QVZeroruZataStandInViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->profile_ = std::move(profile);
    const std::string title = QVLocalizedString("HEALTH_DATA");
    page->navigationItem()->setTitle(title);
    page->setTabBarItem(UXTabBarItem::initWithTitleImage(title, nullptr));
    return page;
}

std::shared_ptr<QVUserActivityResponder> QVZeroruZataStandInViewController::applyTransitionActivity(const KQDictionary& activity) {
    // The health-records category opens its page, so restorations and sessions reach it.
    constexpr int64_t kHealthRecordsCategory = 9;
    const KQValue category = activity.get(QVHealthPushCategoryActivityKey);
    if (category.isInteger() && category.integerValue() == kHealthRecordsCategory && navigationController()) {
        auto records = kq::as<UXViewController>(QVMakeNamed("QVMedicalRecordCategoryViewController", profile_));
        if (records) {
            navigationController()->popToRootViewControllerAnimated(false);
            navigationController()->pushViewControllerAnimated(records, false);
            if (auto responder = std::dynamic_pointer_cast<QVUserActivityResponder>(records)) return responder;
        }
    }
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

std::shared_ptr<QVMedicalRecordCategoryStandInViewController> QVMedicalRecordCategoryStandInViewController::initWithProfile(
    std::shared_ptr<QVProfile>) {
    auto page = std::shared_ptr<QVMedicalRecordCategoryStandInViewController>(new QVMedicalRecordCategoryStandInViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

std::shared_ptr<QVHealthRecordsNotificationStandInPolicy> QVHealthRecordsNotificationStandInPolicy::init() {
    return std::shared_ptr<QVHealthRecordsNotificationStandInPolicy>(new QVHealthRecordsNotificationStandInPolicy());
}

std::shared_ptr<QVClinicalUserActivityStandInPolicy> QVClinicalUserActivityStandInPolicy::init() {
    return std::shared_ptr<QVClinicalUserActivityStandInPolicy>(new QVClinicalUserActivityStandInPolicy());
}
