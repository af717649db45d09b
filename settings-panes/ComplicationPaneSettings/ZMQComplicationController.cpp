/*
 * Lists complications in an active and an inactive group and lets the user move them between the
 * two. Rows are built from the settings manager's definitions, sorted for display, and each
 * carries its definition as a property. A change from a row's setter or from table editing flips
 * the definition's flag, moves the row, asks the manager to move the definition, and then reloads
 * the list. Icons arrive asynchronously and are cached by complication identifier, so they survive
 * these rebuilds. Row positions and positions in the manager's list are separate and must not be
 * mixed.
 */
#include "ZMQComplicationController.h"

#include <algorithm>

#include "XTSpecifierComplication.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZMQComplicationController)
KQ_REGISTER_METHOD(ZMQComplicationController, "setActiveState:forSpecifier:",
                   [](ZMQComplicationController& self, const KQArray& args) {
                       self.setActiveStateForSpecifier(args.get(0).boolValue(), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })
KQ_REGISTER_METHOD(ZMQComplicationController, "activeStateForSpecifier:",
                   [](ZMQComplicationController& self, const KQArray& args) {
                       return KQValue(self.activeStateForSpecifier(args.get(0).objectAs<XTSpecifier>()));
                   })

namespace {

constexpr char kActiveGroup[] = "ActiveGroup";
constexpr char kInactiveGroup[] = "InactiveGroup";

std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(ZMQComplicationController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "ComplicationPaneSettings") : std::string();
}

// Gives null for a null row. Group rows have no complication set on them either, so callers test
// the result before using it.
YDWComplicationDefinitionRef complicationOf(const XTSpecifierRef& row) {
    return row ? XTSpecifierComplication(*row) : nullptr;
}

}  // namespace

// Named complications come before unnamed ones; names compare without regard to case, and two
// unnamed ones compare by identifier. Equal names put neither first, as std::stable_sort requires,
// and so keep the manager's order.
bool ZMQComplicationSortsBefore(const YDWComplicationDefinition& a, const YDWComplicationDefinition& b) {
    if (a.name() && b.name()) return KQLocalizedCaseInsensitiveCompare(*a.name(), *b.name()) < 0;
    // At most one name is left at this point, so a comes first exactly when it is the one that has
    // it.
    if (a.name() || b.name()) return bool(a.name());
    return a.complicationIdentifier() < b.complicationIdentifier();
}

std::shared_ptr<ZMQComplicationController> ZMQComplicationController::init() {
    auto page = std::shared_ptr<ZMQComplicationController>(new ZMQComplicationController());
    page->_initListController();
    page->settingsManager_ = YDWSettingsManager::sharedSettingsManager();
    // The page is passed as a shared_ptr, so the delegate can be set only after construction, not
    // from the constructor.
    page->settingsManager_->setDelegate(std::static_pointer_cast<YDWSettingsManagerDelegate>(page));
    return page;
}

std::vector<XTSpecifierRef> ZMQComplicationController::specifiers() {
    // Rows are built only when none are held. A reload therefore has to drop the old ones for the
    // definitions to be read again.
    if (!hasSpecifiers()) {
        mutableSpecifiers() = _specifiersFromSettingsManager();
        navigationItem()->setTitle(localizedPaneTitle());
    }
    return mutableSpecifiers();
}

std::string ZMQComplicationController::localizedPaneTitle() { return localized("VESKA_COMPLICATION_GROUP_NAME"); }

void ZMQComplicationController::viewWillAppear(bool animated) {
    XTEditableListController::viewWillAppear(animated);
    // Each appearance starts outside edit mode, without animation.
    setEditingAnimated(false, false);
}

std::vector<XTSpecifierRef> ZMQComplicationController::_specifiersFromSettingsManager() {
    std::vector<XTSpecifierRef> rows;
    // Rebuilt together with the rows: index 0 is the active group and index 1, when present, the
    // inactive one. The row moves rely on this order and check the size before using index 1.
    groupSpecifiers_.clear();
    auto active = XTSpecifier::groupSpecifierWithID(kActiveGroup);
    rows.push_back(active);
    groupSpecifiers_.push_back(active);
    // With no settings or no definitions there is just the active group with an explanatory
    // footer. The edit button is hidden, as there is nothing to move, and groupSpecifiers_ keeps a
    // single entry.
    if (!settingsManager_->hasSettings() || settingsManager_->complicationDefinitions().empty()) {
        active->setPropertyForKey(KQValue(localized("VESKA_COMPLICATION_NO_COMPLICATIONS")), XTFooterTextGroupKey);
        setEditingButtonHiddenAnimated(true, false);
        return rows;
    }
    std::vector<YDWComplicationDefinitionRef> included, excluded;
    settingsManager_->enumerateComplicationDefinitionsUsingBlock(
        [&](const YDWComplicationDefinitionRef& definition, size_t, bool*) {
            (definition->isActive() ? included : excluded).push_back(definition);
        });
    auto before = [](const YDWComplicationDefinitionRef& a, const YDWComplicationDefinitionRef& b) {
        return ZMQComplicationSortsBefore(*a, *b);
    };
    std::stable_sort(included.begin(), included.end(), before);
    std::stable_sort(excluded.begin(), excluded.end(), before);
    for (const auto& definition : included) rows.push_back(_specifierForComplication(definition));
    auto inactive = XTSpecifier::groupSpecifierWithID(kInactiveGroup);
    // The inactive group is added even when it is empty, with a blank header, because it marks
    // where the active rows end and where deactivated rows go.
    inactive->setName(excluded.empty() ? std::string() : localized("VESKA_COMPLICATION_DO_NOT_INCLUDE_HEADER"));
    rows.push_back(inactive);
    groupSpecifiers_.push_back(inactive);
    for (const auto& definition : excluded) rows.push_back(_specifierForComplication(definition));
    setEditingButtonHiddenAnimated(false, false);
    return rows;
}

XTSpecifierRef ZMQComplicationController::_specifierForComplication(const YDWComplicationDefinitionRef& complication) {
    // This identifier serves as the row's identifier, the icon cache key and the search key in the
    // manager's list, so the three must stay the same.
    const std::string& identifier = complication->complicationIdentifier();
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        complication->name().value_or(""), std::static_pointer_cast<KQObject>(shared_from_this()),
        "setActiveState:forSpecifier:", "activeStateForSpecifier:", nullptr, XTCellType::Default, nullptr);
    XTSpecifierSetComplication(*row, complication);
    row->setIdentifier(identifier);
    // A cached icon is set at once and no new request is made, which keeps rebuilds from fetching
    // it again.
    if (auto cached = appIcons_.find(identifier); cached != appIcons_.end()) {
        row->setPropertyForKey(KQValue(std::const_pointer_cast<UXImage>(cached->second)), XTIconImageKey);
        return row;
    }
    // The watch app's stand-alone form has the icon the watch shows.
    auto app = complication->handmoteIdentifier() ? complication->handmoteIdentifier() : complication->appBundleIdentifier();
    // Without any app identifier there is nothing to request an icon for, and the row stays
    // without one.
    if (!app) return row;
    // The request may outlast the page. A weak reference lets the page go away meanwhile, and the
    // late answer is then dropped.
    std::weak_ptr<ZMQComplicationController> weak = std::static_pointer_cast<ZMQComplicationController>(shared_from_this());
    VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantBlockTimeout(
        *app, VeskaIconVariantForScale(UXScreen::mainScreen()->scale()),
        [weak, identifier](UXImageRef icon) {
            if (!icon) return;
            // The cache and the rows are touched on the main queue, whichever thread delivers the
            // icon.
            KQQueue::main()->async([weak, identifier, icon] {
                auto self = weak.lock();
                if (!self) return;
                self->appIcons_[identifier] = icon;
                // The row is looked up again by identifier because the list may have been rebuilt
                // since the request. If it is gone, the icon still stays in the cache for a later
                // build.
                if (auto shown = self->specifierForID(identifier)) {
                    shown->setPropertyForKey(KQValue(std::const_pointer_cast<UXImage>(icon)), XTIconImageKey);
                    self->reloadSpecifierID(identifier);
                }
            });
        },
        -1.0);
    return row;
}

// Answers from the cache alone and starts no request, so null can also mean that the icon has not
// arrived yet.
UXImageRef ZMQComplicationController::_iconForSpecifier(const XTSpecifierRef& row) const {
    auto complication = complicationOf(row);
    if (!complication) return nullptr;
    auto cached = appIcons_.find(complication->complicationIdentifier());
    return cached == appIcons_.end() ? nullptr : cached->second;
}

bool ZMQComplicationController::activeStateForSpecifier(const XTSpecifierRef& row) const {
    auto complication = complicationOf(row);
    return complication && complication->isActive();
}

void ZMQComplicationController::setActiveStateForSpecifier(bool active, const XTSpecifierRef& row) {
    setActiveStateForSpecifierSave(active, row, true);
    // The row was placed at the edge of its new group; the reload then puts it in its sorted
    // position.
    reloadSpecifiers();
}

void ZMQComplicationController::setActiveStateForSpecifierSave(bool active, const XTSpecifierRef& row, bool save) {
    auto complication = complicationOf(row);
    if (!complication) return;
    complication->setActive(active);
    // Without save only the definition's flag changes; neither the rows nor the manager's order is
    // touched.
    if (!save) return;
    // Removal comes before the index lookup below. Otherwise a row above the inactive header would
    // still count and the insertion index would be one too high.
    removeSpecifierAnimated(row, true);
    if (active) {
        // The inactive header's index is the end of the active group: with the header at 0 and two
        // active rows, it is 3. If that header is absent or not found, the row goes to the end of
        // the list.
        int64_t end = groupSpecifiers_.size() > 1 ? indexOfSpecifier(groupSpecifiers_[1]) : int64_t(rows().size());
        insertSpecifierAtIndexAnimated(row, end < 0 ? int64_t(rows().size()) : end, true);
    } else if (groupSpecifiers_.size() > 1) {
        insertSpecifierAfterSpecifierAnimated(row, groupSpecifiers_[1], true);
    }
    int64_t from = findIndexOfComplicationWithIdentifier(row->identifier());
    int64_t to = findIndexOfNthComplicationWithActiveState(active ? kNotFound : 0, active);
    // A row whose definition left the list, or an empty list, gives no position to move.
    int64_t count = int64_t(settingsManager_->complicationDefinitions().size());
    if (from >= 0 && from < count && to >= 0 && to < count)
        settingsManager_->moveComplicationDefinitionFromIndexToIndex(from, to);
}

// Gives a position in the manager's list, which is neither grouped nor sorted like the rows, so it
// cannot serve as a row index.
int64_t ZMQComplicationController::findIndexOfComplicationWithIdentifier(const std::string& identifier) const {
    const auto& definitions = settingsManager_->complicationDefinitions();
    for (size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i]->complicationIdentifier() == identifier) return int64_t(i);
    return kNotFound;
}

// Counts matching definitions from zero and stops at match n. With states active, active,
// inactive, a search for inactive and n = 0 stops at position 2. When the search never stops, as
// with kNotFound, position has run one past the end and is stepped back: three definitions give 2,
// an empty list gives -1.
int64_t ZMQComplicationController::findIndexOfNthComplicationWithActiveState(int64_t n, bool active) const {
    int64_t counter = 0, position = 0;
    bool found = false;
    settingsManager_->enumerateComplicationDefinitionsUsingBlock(
        [&](const YDWComplicationDefinitionRef& definition, size_t, bool* stop) {
            if (definition->isActive() == active) {
                ++counter;
                if (n != kNotFound) found = counter > n;
            }
            if (found) *stop = true;
            else ++position;
        });
    if (!found) --position;
    return position;
}

UXTableViewCellEditingStyle ZMQComplicationController::tableViewEditingStyleForRowAtIndexPath(UXTableView&,
                                                                                               UXIndexPath path) {
    auto complication = complicationOf(specifierAtIndex(indexForIndexPath(path)));
    // Group rows carry no complication and so get no editing control.
    if (!complication) return UXTableViewCellEditingStyle::None;
    return complication->isActive() ? UXTableViewCellEditingStyle::Delete : UXTableViewCellEditingStyle::Insert;
}

std::optional<std::string> ZMQComplicationController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UXTableView&, UXIndexPath) {
    return localized("VESKA_COMPLICATION_REMOVE");
}

void ZMQComplicationController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table,
                                                                             UXTableViewCellEditingStyle style,
                                                                             UXIndexPath path) {
    // The row is fetched before the base class handles the commit, because the path refers to the
    // list as it was at that moment.
    auto row = specifierAtIndex(indexForIndexPath(path));
    XTEditableListController::tableViewCommitEditingStyleForRowAtIndexPath(table, style, path);
    auto complication = complicationOf(row);
    if (!complication) return;
    // The new state is the opposite of the definition's current flag; the style argument is not
    // consulted. This fits the styles offered above, Delete for active rows and Insert for
    // inactive ones.
    setActiveStateForSpecifierSave(!complication->isActive(), row, true);
    reloadSpecifiers();
}

// The manager calls this as its delegate when its definitions were reloaded, and the rows are then
// built anew from them.
void ZMQComplicationController::settingsManagerReloadedComplications(YDWSettingsManager&) { reloadSpecifiers(); }
