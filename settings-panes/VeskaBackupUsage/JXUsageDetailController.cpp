#include "settings-panes/VeskaBackupUsage/JXUsageDetailController.h"

#include "platform/dispatch/KQGroup.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/VeskaBackupUsage/JXUsageStorageReporter.h"
#include "settings-panes/VeskaBackupUsage/JXUsageTableViewCell.h"

KQ_REGISTER_CLASS(JXUsageDetailController)

KQ_REGISTER_METHOD(JXUsageDetailController, "showDeleteAllAlert", [](JXUsageDetailController& self, const KQArray&) {
    self.showDeleteAllAlert();
})

namespace {

constexpr const char kDeleteButtonID[] = "DELETE_BUTTON";

std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(JXUsageDetailController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "Localization") : key;
}

KQLogHandle usageLog() { return KQLogCreate("com.orvane.veskabackup", "usage"); }

}  // namespace

std::shared_ptr<JXUsageDetailController> JXUsageDetailController::init() {
    auto page = std::shared_ptr<JXUsageDetailController>(new JXUsageDetailController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> JXUsageDetailController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = XTUsageBundleDetailController::specifiers();
    if (rows.empty()) return rows;
    rows.front()->setName(localized("VESKA_BACKUPS"));
    for (const auto& row : rows) {
        auto category = row->propertyForKey(XTUsageBundleCategoryKey).objectAs<XTUsageBundleCategory>();
        // The kit's per-category delete buttons carry the category too; drawn as a backup they would show
        // the backup twice and no button.
        if (!category || row->cellType() == XTCellType::Button) continue;
        row->setPropertyForKey(KQValue(std::string(JXUsageTableViewCell::kqClass()->name())), XTCellClassKey);
        auto backup = XTUsageBundleCategoryVeskaBackup(category);
        row->setPropertyForKey(backup ? KQValue(backup) : KQValue(), JXUsageBackupPropertyKey);
    }
    if (deleteButtonSpecifiers_.empty()) {
        auto self = std::static_pointer_cast<JXUsageDetailController>(shared_from_this());
        auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            localized("REMOVE_ALL_BUTTON"), self, {}, {}, nullptr, XTCellType::Button, nullptr);
        button->setButtonAction("showDeleteAllAlert");
        button->setIdentifier(kDeleteButtonID);
        deleteButtonSpecifiers_ = {XTSpecifier::emptyGroupSpecifier(), button};
    }
    rows.insert(rows.end(), deleteButtonSpecifiers_.begin(), deleteButtonSpecifiers_.end());
    mutableSpecifiers() = rows;
    return rows;
}

void JXUsageDetailController::showDeleteAllAlert() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(std::nullopt, localized("REMOVE_ALL_MESSAGE"),
                                                                                 UXAlertControllerStyle::ActionSheet);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<JXUsageDetailController> weak = std::static_pointer_cast<JXUsageDetailController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("REMOVE_ALL"), UXAlertActionStyle::Destructive,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->deleteAllBackups();
                                                                }));
    deleteAllAlert_ = alert;
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void JXUsageDetailController::setEditable(bool editable) {
    editable_ = editable;
    if (auto button = specifierForID(kDeleteButtonID)) {
        button->setPropertyForKey(KQValue(!editable), XTEnabledKey);
        reloadSpecifierAnimated(button, false);
    }
}

void JXUsageDetailController::deleteAllBackups() {
    auto manager = JXManager::init();
    std::vector<JXBackupRef> backups;
    manager->listBackupsWithSynchronousCompletionHandler([&](const std::vector<JXBackupRef>& listed, KQErrorRef) {
        backups = listed;
    });
    if (!backups.empty()) {
        // All at once on a concurrent queue (the layer's concurrent queues are the global ones).
        auto queue = KQQueue::global(KQQoS::Default);
        auto group = KQGroup::create();
        for (const auto& backup : backups)
            group->async(queue, [manager, backup] {
                // Each failure is logged; the page closes and the list reloads all the same.
                if (auto error = manager->deleteBackup(backup))
                    KQLogError(usageLog(), "Removing backup %{public}@ failed: %@", backup->name, error->description());
            });
        group->wait();
    }
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifiers();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
