#pragma once

// The complication pane: which watch-app complications the watch includes,
// and the order of the definitions the watch uses. Everything is handed to
// the complication settings manager; the pane keeps no keys of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTListController.h"
#include "platform/stores/complications/YDWSettingsManager.h"
#include "platform/ui/UXGraphics.h"

class ZMQComplicationController : public XTEditableListController, public YDWSettingsManagerDelegate {
    KQ_CLASS(ZMQComplicationController, XTEditableListController)

public:
    // The not-found position (largest signed 64-bit value).
    static constexpr int64_t kNotFound = INT64_MAX;

    static std::shared_ptr<ZMQComplicationController> init();

    std::vector<XTSpecifierRef> specifiers() override;
    void viewWillAppear(bool animated) override;
    std::string localizedPaneTitle() override;

    UXImageRef _iconForSpecifier(const XTSpecifierRef& row) const;
    // The rows' bound getter and setter.
    bool activeStateForSpecifier(const XTSpecifierRef& row) const;
    void setActiveStateForSpecifier(bool active, const XTSpecifierRef& row);
    void setActiveStateForSpecifierSave(bool active, const XTSpecifierRef& row, bool save);
    int64_t findIndexOfComplicationWithIdentifier(const std::string& identifier) const;
    int64_t findIndexOfNthComplicationWithActiveState(int64_t n, bool active) const;

    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView& table,
                                                                                         UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;

    void settingsManagerReloadedComplications(YDWSettingsManager& manager) override;

    const std::shared_ptr<YDWSettingsManager>& settingsManager() const { return settingsManager_; }
    const std::vector<XTSpecifierRef>& groupSpecifiers() const { return groupSpecifiers_; }
    const std::map<std::string, UXImageRef>& appIcons() const { return appIcons_; }

protected:
    ZMQComplicationController() = default;

private:
    std::vector<XTSpecifierRef> _specifiersFromSettingsManager();
    XTSpecifierRef _specifierForComplication(const YDWComplicationDefinitionRef& complication);

    std::shared_ptr<YDWSettingsManager> settingsManager_;
    std::vector<XTSpecifierRef> groupSpecifiers_;
    std::map<std::string, UXImageRef> appIcons_;
};

// The order of two definitions in the pane's groups: by name (locale-aware,
// ignoring case), named before unnamed, unnamed by identifier.
bool ZMQComplicationSortsBefore(const YDWComplicationDefinition& a, const YDWComplicationDefinition& b);
