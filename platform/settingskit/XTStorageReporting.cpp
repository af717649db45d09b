/*
 * Builds an app's storage page from its categories and runs the deletions started there.
 * specifiers() gives the size rows a getter and the buttons an action by method name, and both
 * find their category again through a property stored on the row. Sizes travel as byte counts from
 * the getter to XTUsageBundleCell, which turns them into text. A confirmed deletion goes to the
 * storage reporter, then the page and the row that opened it are refreshed. The app and the
 * reporter need to be set before the rows are first built, because the rows are cached.
 */
#include "platform/settingskit/XTStorageReporting.h"

#include <cstdio>

#include "platform/settingskit/XTSettingsKitStrings.h"
#include "platform/ui/UXAlertController.h"

KQ_REGISTER_CLASS(XTUsageBundleCategory)
KQ_REGISTER_CLASS(XTUsageBundleApp)
KQ_REGISTER_CLASS(XTUsageBundleCell)
KQ_REGISTER_CLASS(XTUsageBundleDetailController)

namespace {
constexpr const char* kCategoryKey = XTUsageBundleCategoryKey;
}  // namespace

// Serves both kinds of size row: a category's size is asked of the reporter at each read, while
// the total row carries no category and so gets the number stored on the app. Without an app the
// total is 0.
KQ_REGISTER_METHOD(XTUsageBundleDetailController, "sizeForSpecifier:", [](XTUsageBundleDetailController& self,
                                                                           const KQArray& args) {
    auto row = args.get(0).objectAs<XTSpecifier>();
    auto category = row ? row->propertyForKey(kCategoryKey).objectAs<XTUsageBundleCategory>() : nullptr;
    double size = 0;
    if (category && self.storageReporter) size = self.storageReporter->sizeForCategory(category);
    else if (self.usageBundleApp) size = self.usageBundleApp->totalSize;
    return KQValue(size);
})
KQ_REGISTER_METHOD(XTUsageBundleDetailController, "deleteData:", [](XTUsageBundleDetailController& self,
                                                                     const KQArray& args) {
    auto row = args.get(0).objectAs<XTSpecifier>();
    if (row) self.showDeleteDataConfirmationAlert(row->propertyForKey(kCategoryKey).objectAs<XTUsageBundleCategory>());
})

std::shared_ptr<XTUsageBundleCategory> XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp(
    std::string name, std::string identifier, const std::shared_ptr<XTUsageBundleApp>& app) {
    auto category = std::shared_ptr<XTUsageBundleCategory>(new XTUsageBundleCategory());
    category->name = std::move(name);
    category->identifier = std::move(identifier);
    // Held weakly because the app's categories list owns its categories; a strong reference back
    // would keep both alive forever. The category is not added to that list here, which is left to
    // the caller.
    category->app_ = app;
    return category;
}

std::shared_ptr<XTUsageBundleApp> XTUsageBundleApp::usageBundleAppWithBundleIdentifierName(std::string bundleIdentifier,
                                                                                          std::string name) {
    // Starts with a total of 0 and no categories; whoever creates the app fills both in.
    auto app = std::shared_ptr<XTUsageBundleApp>(new XTUsageBundleApp());
    app->bundleIdentifier = std::move(bundleIdentifier);
    app->name = std::move(name);
    return app;
}

std::string XTLocalizedSizeString(double bytes) {
    // Written as a negated test so that NaN ends here too, along with zero and negative counts.
    if (!(bytes > 0)) return "Zero KB";
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    size_t unit = 0;
    // 12345678 is divided twice, to 12.345678 at unit 2, and reads "12.3 MB"; 999 is left alone
    // and reads "999 bytes". The bound on unit stops at TB, so larger counts just grow the number,
    // as in "5000.0 TB".
    while (bytes >= 1000 && unit + 1 < std::size(units)) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    if (unit <= 1) std::snprintf(text, sizeof text, "%.0f %s", bytes, units[unit]);
    else std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    return text;
}

std::shared_ptr<XTUsageBundleCell> XTUsageBundleCell::initWithSpecifier(const XTSpecifierRef& specifier) {
    auto cell = std::shared_ptr<XTUsageBundleCell>(new XTUsageBundleCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Value1, "usage", specifier);
    return cell;
}

void XTUsageBundleCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    // The base refresh runs first so that the detail text set below is the one that stays.
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // A size the row's getter already wrote out is shown as it is; a byte count is written out here.
    setDetailText(value.isString() ? value.stringValue() : XTLocalizedSizeString(value.doubleValue()));
}

std::shared_ptr<XTUsageBundleDetailController> XTUsageBundleDetailController::init() {
    auto page = std::shared_ptr<XTUsageBundleDetailController>(new XTUsageBundleDetailController());
    page->_initListController();
    return page;
}

std::shared_ptr<XTTableCell> XTUsageBundleDetailController::cellForSpecifier(const XTSpecifierRef& specifier) {
    // A row naming its own cell class gets that one.
    if (specifier->cellType() == XTCellType::TitleValue && specifier->propertyForKey(XTCellClassKey).isNil())
        return XTUsageBundleCell::initWithSpecifier(specifier);
    return XTListController::cellForSpecifier(specifier);
}

std::vector<XTSpecifierRef> XTUsageBundleDetailController::specifiers() {
    // Without an app nothing is built or cached, so a later call can still build the rows once the
    // app is set.
    if (hasSpecifiers() || !usageBundleApp) return mutableSpecifiers();
    auto self = std::static_pointer_cast<XTUsageBundleDetailController>(shared_from_this());
    std::vector<XTSpecifierRef> rows{XTSpecifier::groupSpecifierWithName(usageBundleApp->name)};
    std::vector<XTSpecifierRef> deletions;
    for (const auto& category : usageBundleApp->categories) {
        // The getter is found by this string, which has to match the name registered for
        // sizeForSpecifier: above.
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            category->name, self, {}, "sizeForSpecifier:", nullptr, XTCellType::TitleValue, nullptr);
        row->setIdentifier(category->identifier);
        row->setPropertyForKey(KQValue(category), kCategoryKey);
        rows.push_back(row);
        // Buttons are gathered apart from the size rows so that they end up together below the
        // total.
        if (storageReporter && storageReporter->allowDeletionForCategory(category)) {
            auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                XTSettingsKitLocalizedString("DELETE_DATA"), self, {}, {}, nullptr, XTCellType::Button, nullptr);
            // The prefix keeps the button's identifier apart from the size row's, which is the
            // bare category identifier: "photos" gives "DELETE_DATA_photos".
            button->setIdentifier("DELETE_DATA_" + category->identifier);
            button->setButtonAction("deleteData:");
            button->setPropertyForKey(KQValue(category), kCategoryKey);
            deletions.push_back(button);
        }
    }
    rows.push_back(XTSpecifier::emptyGroupSpecifier());
    auto total = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        XTSettingsKitLocalizedString("TOTAL_SIZE"), self, {}, "sizeForSpecifier:", nullptr, XTCellType::TitleValue, nullptr);
    total->setIdentifier("TOTAL_SIZE");
    rows.push_back(total);
    // The last group is added only when it has buttons, so no empty section shows. Two categories
    // with one deletable give seven entries: group, two sizes, group, total, group, button.
    if (!deletions.empty()) {
        rows.push_back(XTSpecifier::emptyGroupSpecifier());
        rows.insert(rows.end(), deletions.begin(), deletions.end());
    }
    mutableSpecifiers() = rows;
    return rows;
}

void XTUsageBundleDetailController::showDeleteDataConfirmationAlert(const std::shared_ptr<XTUsageBundleCategory>& category) {
    // A row without a category, or a page without a reporter, raises no alert.
    if (!category || !storageReporter) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        category->name, XTSettingsKitLocalizedString("DELETE_DATA_CONFIRMATION"), UXAlertControllerStyle::ActionSheet);
    // The handler outlives this call inside the alert, so it holds the page weakly and does not
    // keep it alive; if the page is gone by the time DELETE is tapped, nothing is deleted.
    std::weak_ptr<XTUsageBundleDetailController> weak = std::static_pointer_cast<XTUsageBundleDetailController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(XTSettingsKitLocalizedString("DELETE"), UXAlertActionStyle::Destructive,
                                                                [weak, category](UXAlertAction&) {
                                                                    auto self = weak.lock();
                                                                    if (!self) return;
                                                                    KQErrorRef error;
                                                                    // The bool result is not used; what the page keeps
                                                                    // of the outcome is the error, replaced on each
                                                                    // attempt.
                                                                    self->storageReporter->deleteDataForCategoryWithError(category, &error);
                                                                    self->lastDeletionError = error;
                                                                    // Runs after a failed deletion as well, so the rows
                                                                    // are rebuilt from what the reporter says now.
                                                                    self->reloadSpecifiers();
                                                                    // The cast yields null when the page was not opened
                                                                    // from a list, and then there is no opening row to
                                                                    // refresh.
                                                                    if (auto parent = std::dynamic_pointer_cast<XTListController>(
                                                                            self->parentController()))
                                                                        parent->reloadSpecifier(self->specifier());
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(XTSettingsKitLocalizedString("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
