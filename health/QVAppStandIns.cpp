#include "health/QVAppStandIns.h"

#include <map>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVZeroruZataStandInViewController)

namespace {

constexpr int64_t kHealthRecordsCategoryID = 9;

std::map<std::string, QVNamedFactory>& realFactories() {
    static std::map<std::string, QVNamedFactory> factories;
    return factories;
}

const std::map<std::string, QVNamedFactory>& standInFactories() {
    static const std::map<std::string, QVNamedFactory> factories = {
        {"QVZeroruZataViewController", [](const auto& profile) { return QVZeroruZataStandInViewController::initWithProfile(profile); }},
    };
    return factories;
}

}  // namespace

void QVRegisterNamedFactory(const std::string& className, QVNamedFactory factory) { realFactories()[className] = std::move(factory); }

QVNamedFactory QVExchangeNamedFactory(const std::string& className, QVNamedFactory factory) {
    auto& factories = realFactories();
    QVNamedFactory previous;
    if (auto it = factories.find(className); it != factories.end()) {
        previous = std::move(it->second);
        factories.erase(it);
    }
    if (factory) factories[className] = std::move(factory);
    return previous;
}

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
    // Until the tab root is built, a restore step that opens a category opens its page: the health-records
    // category its records page, any other its category page.
    const KQValue id = activity.get(QVHealthPushCategoryActivityKey);
    auto category = id.isInteger() ? profile_->displayCategoryController()->categoryWithID(id.integerValue()) : nullptr;
    auto navigation = navigationController();
    if (!category || !navigation) return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    if (category->categoryID() == kHealthRecordsCategoryID) {
        auto records = kq::as<UXViewController>(QVMakeNamed("QVMedicalRecordCategoryViewController", profile_));
        if (!records) return QVEmptyUserActivityResponder::emptyUserActivityResponder();
        navigation->popToRootViewControllerAnimated(false);
        navigation->pushViewControllerAnimated(records, false);
        if (auto responder = std::dynamic_pointer_cast<QVUserActivityResponder>(records)) return responder;
        return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    }
    auto page = QVZeroruZataCategoryViewController::initWithDisplayTypesProfileTitleCategory(
        profile_->displayTypeController()->displayTypesForCategoryIdentifier(category->categoryID()), profile_, category->displayName(),
        category);
    navigation->pushViewControllerAnimated(page, false);
    return page;
}
