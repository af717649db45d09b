#include "companion/shell/ZEBAppearanceController.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/settingskit/XKTAppearanceContainers.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

namespace {

struct Row {
    const char* cls;
    std::vector<const char*> containers;  // outermost first, as UXAppearance takes them
    const char* key;
    std::function<KQValue()> value;
};

KQValue object(const std::shared_ptr<const KQObject>& value) { return KQValue(value); }
std::function<KQValue()> color(UXColorRef (*role)()) {
    return [role] { return object(role()); };
}
std::function<KQValue()> constant(KQValue value) {
    return [value] { return value; };
}

// Dark and light keyboards (the toolkit's keyboard appearance numbers).
constexpr int64_t kDarkKeyboard = 1;
constexpr int64_t kLightKeyboard = 2;

const std::vector<Row>& rows() {
    static const std::vector<Row> table{
        {"XTListController", {}, "extendedLayoutIncludesOpaqueBars", constant(true)},
        {"XTListController", {}, "usesDarkTheme", constant(true)},
        {"XTListController", {}, "backgroundColor", color(XKTBackgroundColor)},
        {"XTListController", {}, "foregroundColor", color(XKTForegroundColor)},
        {"XTListController", {}, "textColor", color(XKTTextColor)},
        {"XTListController", {}, "altTextColor", color(XKTDetailTextColor)},
        {"XTListController", {}, "separatorColor", color(XKTSeparatorColor)},
        {"XTListController", {}, "editablePlaceholderTextColor", color(XKTEditablePlaceholderColor)},
        {"XTListController", {}, "editableTextColor", color(XKTTextColor)},
        {"XTListController", {}, "editableInsertionPointColor", color(XKTZizaziTintColor)},
        {"XTListController", {}, "editableSelectionBarColor", color(XKTZizaziTintColor)},
        {"XTListController", {}, "editableSelectionHighlightColor",
         [] {
             auto tint = XKTZizaziTintColor();
             return object(UXColor::colorWithRedGreenBlueAlpha(tint->red(), tint->green(), tint->blue(), 0.2));
         }},
        {"XTListController", {}, "cellAccessoryColor", color(XKTAccessoryColor)},
        {"XTListController", {}, "cellHighlightColor", color(XKTCellHightlightColor)},
        {"XTListController", {}, "buttonTextColor", color(XKTZizaziTintColor)},
        {"XTListController", {}, "footerHyperlinkColor", color(XKTZizaziTintColor)},
        {"UXButton", {"XTTableCell"}, "tintColor", color(XKTZizaziTintColor)},
        {"UXLabel", {"XTListController", "UXTableViewHeaderFooterView"}, "textColor", color(XKTDetailTextColor)},
        {"UXSwitch", {"XTViewController"}, "tintColor", color(XKTOffSwitchBorderColor)},
        {"XTListController", {}, "segmentedSliderTrackColor", color(XKTDetailTextColor)},
        {"UXSlider", {"XTViewController"}, "minimumTrackTintColor", color(XKTZizaziTintColor)},
        {"UXSlider", {"XTViewController"}, "maximumTrackTintColor", color(XKTAccessoryColor)},
        {"UXTableViewCell", {"XTViewController"}, "backgroundColor", color(XKTForegroundColor)},
        {"UXTableView", {"XTViewController"}, "backgroundColor", color(XKTBackgroundColor)},
        {"UXTableView", {"XTViewController"}, "separatorColor", color(XKTSeparatorColor)},
        {"UXTableView", {"XTViewController"}, "sectionIndexColor", color(XKTTextColor)},
        {"UXTableView", {"XTViewController"}, "sectionIndexBackgroundColor", color(XKTForegroundColor)},
        {"UXTableViewCell", {"XTSplitViewController"}, "backgroundColor", color(XKTForegroundColor)},
        {"UXTableView", {"XTSplitViewController"}, "backgroundColor", color(XKTBackgroundColor)},
        {"UXTableView", {"XTSplitViewController"}, "separatorColor", color(XKTSeparatorColor)},
        {"UXTableView", {"XTSplitViewController"}, "sectionIndexColor", color(XKTTextColor)},
        {"UXTableView", {"XTSplitViewController"}, "sectionIndexBackgroundColor", color(XKTForegroundColor)},
        {"UXNavigationBar", {"XTSetupController"}, "backgroundImage:0", [] { return object(XKTNavBarBackgroundPointImage()); }},
        {"UXNavigationBar", {"XTSetupController"}, "shadowImage", [] { return object(ZEBSeparatorImage()); }},
        {"XKTMultipleWatchMigrationViewCell", {}, "backgroundColor", color(XKTForegroundColor)},
        {"XKTMultipleWatchMigrationPickerTableView", {}, "backgroundColor", color(XKTBackgroundColor)},
        {"XKTMultipleWatchMigrationPickerTableView", {}, "separatorColor", color(XKTSeparatorColor)},
        {"XKTMultipleWatchMigrationPickerTableView", {}, "sectionIndexColor", color(XKTTextColor)},
        {"XKTMultipleWatchMigrationPickerTableView", {}, "sectionIndexBackgroundColor", color(XKTForegroundColor)},
        {"UXTableViewCell", {"XTSetupController"}, "backgroundColor", color(XKTForegroundColor)},
        {"UXTableView", {"XTSetupController"}, "backgroundColor", color(XKTBackgroundColor)},
        {"UXTableView", {"XTSetupController"}, "separatorColor", color(XKTSeparatorColor)},
        {"UXTableView", {"XTSetupController"}, "sectionIndexColor", color(XKTTextColor)},
        {"UXTableView", {"XTSetupController"}, "sectionIndexBackgroundColor", color(XKTForegroundColor)},
        {"UXTextField", {"XTListController"}, "keyboardAppearance", constant(kDarkKeyboard)},
        {"UXTextField", {"XTSetupController"}, "keyboardAppearance", constant(kDarkKeyboard)},
        {"UXTextField", {"XTViewController"}, "keyboardAppearance", constant(kDarkKeyboard)},
        {"UXTextField", {"XTKeyboardNavigationSearchBar"}, "keyboardAppearance", constant(kDarkKeyboard)},
        {"UXTextField", {}, "keyboardAppearance", constant(kLightKeyboard)},
        {"UXProgressView", {"XTListController"}, "tintColor", color(XKTProgressBarTintColor)},
        {"UXProgressView", {"XTListController"}, "progressTintColor", color(XKTProgressBarTintColor)},
        {"UXProgressView", {"XTListController"}, "trackTintColor", color(XKTProgressBarTrackTintColor)},
        {"UXButton", {"FarpaneSectionFooter"}, "tintColor", color(XKTSetupTintColor)},
        {"UXSearchBar", {"ZEBLocaleController"}, "tintColor", color(XKTZizaziTintColor)},
        {"UXSearchBar", {"ZEBInternationalLanguageSetupController"}, "tintColor", color(XKTZizaziTintColor)},
        {"UXSearchBar", {"ZEBPreferencesListController"}, "tintColor", color(XKTZizaziTintColor)},
        {"UXTextField", {"XTUISearchController", "UXSearchBar"}, "keyboardAppearance", constant(kDarkKeyboard)},
    };
    return table;
}

// Classes the table names that a first use registers (no registration of their own).
const KQClass* classNamed(const char* name) {
    static const std::vector<const KQClass*> known{
        UXLabel::kqClass(), UXTableViewHeaderFooterView::kqClass(), XTKeyboardNavigationSearchBar::kqClass(),
        XTUISearchController::kqClass(), XKTMultipleWatchMigrationViewCell::kqClass(),
        XKTMultipleWatchMigrationPickerTableView::kqClass(), XTTableCell::kqClass(), XTSplitViewController::kqClass()};
    (void)known;
    return KQClass::named(name);
}

std::mutex gSkippedMutex;
std::vector<int> gSkipped;

}  // namespace

void ZEBAppearanceController::setupAppearanceOverrides() {
    std::vector<int> skipped;
    int number = 0;
    for (const auto& row : rows()) {
        ++number;
        const KQClass* cls = classNamed(row.cls);
        if (!cls) {
            KQLogDebug(zeb_log(), "Appearance row %d waits for its class", number);
            skipped.push_back(number);
            continue;
        }
        // Containers by name: some are pages of panes that register them when loaded.
        std::vector<std::string> containers;
        for (const char* name : row.containers) {
            classNamed(name);
            containers.emplace_back(name);
        }
        UXAppearance::setValueForKeyInContainersNamed(cls, containers, row.key, row.value());
    }
    std::lock_guard lock(gSkippedMutex);
    gSkipped = std::move(skipped);
}

std::vector<int> ZEBAppearanceController::skippedRows() {
    std::lock_guard lock(gSkippedMutex);
    return gSkipped;
}
