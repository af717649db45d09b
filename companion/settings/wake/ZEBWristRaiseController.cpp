/*
 * Builds the rows that choose what a waking watch shows and how long it stays awake, and stores
 * each choice in a preference domain. ZEBWristRaiseDataSource reads the stored values to make the
 * list and writes them back through its setters; ZEBWristRaiseController shows the list and turns
 * a tap on a radio row into a setter call. Switch rows reach the data source by selector name,
 * radio rows by identifier. A radio setter moves the check mark first and writes afterwards, while
 * the wrist raise switch writes first and then adds or removes a group. Reads and writes share
 * three cached accessors, one per domain, which are dropped on unpairing.
 */
#include "companion/settings/wake/ZEBWristRaiseController.h"

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/notify/KQKelpra.h"
#include "platform/settingskit/XTSpecifierUpdates.h"

// Registration lets the switch rows call the data source by name. The selector strings below must
// match, character for character, those that loadSpecifiers gives its rows.
KQ_REGISTER_CLASS(ZEBWristRaiseDataSource)
KQ_REGISTER_CLASS(ZEBWristRaiseController)
KQ_REGISTER_METHOD(ZEBWristRaiseDataSource, "activateOnWristRaiseValue:", [](ZEBWristRaiseDataSource& self, const KQArray& a) {
    return self.activateOnWristRaiseValue(a.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBWristRaiseDataSource, "setActivateOnWristRaiseValue:specifier:", [](ZEBWristRaiseDataSource& self, const KQArray& a) {
    // Setters receive the new value as argument 0 and the row as argument 1; getters receive just
    // the row.
    self.setActivateOnWristRaiseValueSpecifier(a.get(0), a.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBWristRaiseDataSource, "activateOnCrownUpValue:", [](ZEBWristRaiseDataSource& self, const KQArray& a) {
    return self.activateOnCrownUpValue(a.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBWristRaiseDataSource, "setActivateOnCrownUpValue:specifier:", [](ZEBWristRaiseDataSource& self, const KQArray& a) {
    self.setActivateOnCrownUpValueSpecifier(a.get(0), a.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBWristRaiseDataSource, "mediaAutoLaunchValue:", [](ZEBWristRaiseDataSource& self, const KQArray& a) {
    return self.mediaAutoLaunchValue(a.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBWristRaiseDataSource, "setMediaAutoLaunch:specifier:", [](ZEBWristRaiseDataSource& self, const KQArray& a) {
    self.setMediaAutoLaunchSpecifier(a.get(0), a.get(1).objectAs<XTSpecifier>());
})

namespace {

constexpr const char kLoopra[] = "com.orvane.Loopra";
constexpr const char kVeska[] = "com.orvane.veska";
constexpr const char kSystemPrefs[] = "com.orvane.system.prefs";

// Titles, headers and footers travel through this code as keys of the WristRaise table and become
// display text here, so a caller passes a key and not a finished sentence.
std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "WristRaise"); }

// Gives a footer key for the four offered values; for other numbers it gives none, and the group
// then shows no footer.
std::optional<std::string> stickinessFooter(int64_t seconds) {
    switch (seconds) {
        case 30: return "WHILE_IN_SESSION_FOOTER";
        case 120: return "WITHIN_2_MINUTE_WINDOW_FOOTER";
        case 3600: return "WITHIN_1_HOUR_WINDOW_FOOTER";
        case -1: return "ALWAYS_FOOTER";
        default: return std::nullopt;
    }
}

// Maps stored seconds to the row that carries the check. The 120-second choice has no case of its
// own: it reaches EIGHT_MINUTE_WINDOW_ID through the default, as does an unlisted value such as 0,
// so there is a row to check for every input.
std::string stickinessRow(int64_t seconds) {
    switch (seconds) {
        case 30: return "APP_STICKS_IN_SESSION_ID";
        case 3600: return "ONE_HOUR_WINDOW_ID";
        case -1: return "ALWAYS_SHOW_WATCH_FACE_NO_STICKINESS_ID";
        default: return "EIGHT_MINUTE_WINDOW_ID";
    }
}

}  // namespace

std::shared_ptr<ZEBWristRaiseDataSource> ZEBWristRaiseDataSource::init() {
    auto source = std::shared_ptr<ZEBWristRaiseDataSource>(new ZEBWristRaiseDataSource());
    source->syncManager_ = QEJManager::init();
    // The handlers hold the source weakly. A strong reference would let the registrations keep it
    // alive, and the destructor that cancels them would not run.
    std::weak_ptr<ZEBWristRaiseDataSource> weak = source;
    // A change to any of these settings can alter which rows exist or which one is checked, so
    // each notification rebuilds the list, on the main queue because the list drives the
    // interface.
    for (const char* name : {"com.orvane.veska.disableViewOnWakePreferenceDidChangeNotification", "com.orvane.Loopra.kDisallowWakeGestureSetting",
                             "com.orvane.Loopra.trovikAutoScreenOffSecondsDidChange", "com.orvane.Loopra.EnableRotateToWakeChangedNotification",
                             "XRVSessionsSettingsChangedNotification"})
        source->tokens_.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [weak](int) {
            if (auto self = weak.lock()) self->reloadSpecifiers();
        }));
    source->unpair_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidUnpairNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->handleDidUnpair();
        });
    // These capabilities are read once and kept. They decide whether the crown row, the media row
    // and the tap group appear each time the list is loaded.
    const ZEBDeviceRef watch = ZEBActiveDevice();
    source->backlight_ = XKTDeviceHasCapabilityForString(watch, XKTBacklightAwakeExtendKey);
    source->rotate_ = VXDeviceSupportsCapability(watch, ZEBRotateToWakeCapability);
    source->autoLaunch_ = VXDeviceSupportsCapability(watch, ZEBAutoLaunchCapability);
    return source;
}

// The registrations live outside this object, so they must be undone by hand. Tokens from
// registrations that failed are skipped.
ZEBWristRaiseDataSource::~ZEBWristRaiseDataSource() {
    for (int token : tokens_)
        if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(token);
    if (unpair_) KQNotificationCenter::defaultCenter().removeObserver(*unpair_);
}

// The accessors were opened for the watch that was active at the time. Emptying the slots makes
// the next read or write open new ones.
void ZEBWristRaiseDataSource::handleDidUnpair() {
    viewOnWake_.reset();
    wakeGesture_.reset();
    backlightExtend_.reset();
}

// Opens the accessor on first use and returns the slot itself. The domain counts only while the
// slot is empty, so a slot must be paired with the same domain in every call. The result can be
// null, and callers test for that; a null slot is tried again next time.
const std::shared_ptr<QEJDomainAccessor>& ZEBWristRaiseDataSource::accessor(std::shared_ptr<QEJDomainAccessor>& slot, const char* domain) {
    if (!slot) slot = QEJDomainAccessor::initWithDomainOrNoWatch(domain);
    return slot;
}

// Without an accessor the value is dropped silently. Otherwise it is set and flushed before the
// sync manager is told which key of the domain changed, so the manager is not asked to work from a
// store that still lacks the value.
void ZEBWristRaiseDataSource::write(std::shared_ptr<QEJDomainAccessor>& slot, const char* domain, const char* key, const KQValue& value) {
    auto& a = accessor(slot, domain);
    if (!a) return;
    a->setObjectForKey(value, key);
    a->synchronize();
    syncManager_->synchronizeVeskaDomainKeys(domain, KQSet{std::string(key)});
}

// Refreshes the store before reading, since the value may have been changed elsewhere. A missing
// accessor and a missing key both give the caller's default, so each caller has to pick the
// default that suits its key.
bool ZEBWristRaiseDataSource::storedBool(std::shared_ptr<QEJDomainAccessor>& slot, const char* domain, const char* key, bool absent) {
    auto& a = accessor(slot, domain);
    if (!a) return absent;
    a->synchronize();
    const KQValue value = a->objectForKey(key);
    return value.isNil() ? absent : value.boolValue();
}

// Radio rows have no getter or setter: a tap is handled by the pane, which looks at the
// identifier. The target comes from shared_from_this, so the source must already be owned by a
// shared_ptr.
XTSpecifierRef ZEBWristRaiseDataSource::item(const std::string& title, const std::string& id, const KQValue& value) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text(title), shared_from_this(), {}, {}, nullptr,
                                                                            XTCellType::ListItem, nullptr);
    row->setIdentifier(id);
    if (!value.isNil()) row->setPropertyForKey(value, XTValueKey);
    return row;
}

// Returns the group header followed by its rows, in one of two forms. Watches with the stickiness
// capability choose a time window, others choose between two behaviours. The two forms have
// different group identifiers, so code that looks for this group must try both.
std::vector<XTSpecifierRef> ZEBWristRaiseDataSource::_onWristRaiseGroup() {
    std::vector<XTSpecifierRef> rows;
    XTSpecifierRef group, checked;
    std::optional<std::string> footer;
    if (XKTDeviceHasCapabilityForString(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(), XKTAppStickinessBehaviorCapabilityKey)) {
        group = XTSpecifier::groupSpecifierWithID("APP_STICKINESS_GROUP_ID");
        group->setName(text("ON_WRIST_RAISE_SHOW_APP_HEADER"));
        rows = {group, item("WHILE_IN_SESSION", "APP_STICKS_IN_SESSION_ID", int64_t(30)),
                item("WITHIN_2_MINUTE_WINDOW", "EIGHT_MINUTE_WINDOW_ID", int64_t(120)),
                item("WITHIN_1_HOUR_WINDOW", "ONE_HOUR_WINDOW_ID", int64_t(3600)),
                item("ALWAYS", "ALWAYS_SHOW_WATCH_FACE_NO_STICKINESS_ID", int64_t(-1))};
        auto& a = accessor(viewOnWake_, kVeska);
        if (a) a->synchronize();
        // With no accessor the value is 0, which checks the 120-second row and leaves the footer
        // out.
        const int64_t seconds = a ? a->objectForKey("OnWakeTimeoutSeconds").integerValue() : 0;
        // The header is in this list too, but its identifier is not one that stickinessRow
        // returns, so it cannot be picked.
        for (const auto& row : rows)
            if (row->identifier() == stickinessRow(seconds)) checked = row;
        footer = stickinessFooter(seconds);
    } else {
        group = XTSpecifier::groupSpecifierWithID("ON_WRIST_RAISE_GROUP_ID");
        group->setName(text("ON_WRIST_RAISE_HEADER"));
        rows = {group, item("RESUME_LAST_ACTIVITY", "ALLOW_PERSISTENT_APPS_ID", {}), item("SHOW_WATCH_FACE", "ALWAYS_SHOW_WATCH_FACE_ID", {})};
        const bool disabled = storedBool(viewOnWake_, kVeska, "viewOnWakeDisabled", false);
        // Index 0 is the header, so 1 is the resume row and 2 the watch face row. A stored true
        // means the last activity is resumed; an absent value checks the watch face row.
        checked = rows[disabled ? 1 : 2];
        footer = disabled ? "RESUME_LAST_ACTIVITY_FOOTER" : "SHOW_WATCH_FACE_FOOTER";
    }
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    // The checked property holds the row object, not its identifier, so it must be a row from the
    // same list.
    group->setPropertyForKey(KQValue(checked), XTRadioGroupCheckedSpecifierKey);
    if (footer) group->setPropertyForKey(text(*footer), XTFooterTextGroupKey);
    return rows;
}

std::vector<XTSpecifierRef> ZEBWristRaiseDataSource::_onTapGroup() {
    auto group = XTSpecifier::groupSpecifierWithID("ON_TAP_GROUP_ID");
    group->setName(text("ON_TAP_HEADER"));
    group->setPropertyForKey(text("ON_TAP_FOOTER"), XTFooterTextGroupKey);
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    std::vector<XTSpecifierRef> rows{group, item("WAKE_SHORT_INTERVAL", "SHORT_WAKE_ID", int64_t(15)),
                                     item("WAKE_LONG_INTERVAL", "LONG_WAKE_ID", int64_t(70))};
    // Index 1 is the 15-second row and 2 the 70-second row, after the header at 0.
    group->setPropertyForKey(KQValue(rows[isWakeSetToShort() ? 1 : 2]), XTRadioGroupCheckedSpecifierKey);
    return rows;
}

// Builds the whole list afresh from the stored values and the capabilities read in init. The order
// matters, because a row belongs to the nearest group header above it.
std::vector<XTSpecifierRef> ZEBWristRaiseDataSource::loadSpecifiers() {
    const bool disallowed = storedBool(wakeGesture_, kLoopra, "kDisallowWakeGestureSetting", false);
    auto self = shared_from_this();
    auto toggle = [&](const char* title, const char* id, const char* get, const char* set) {
        // The factory takes the setter before the getter, while this helper takes the getter
        // first. Swapping them would make the switch call the wrong method.
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text(title), self, KQSelector(set), KQSelector(get), nullptr,
                                                                                XTCellType::Switch, nullptr);
        row->setIdentifier(id);
        return row;
    };
    std::vector<XTSpecifierRef> rows{XTSpecifier::emptyGroupSpecifier(),
                                     toggle("WAKE_SCREEN_ON_WRIST_RAISE", "WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID", "activateOnWristRaiseValue:",
                                            "setActivateOnWristRaiseValue:specifier:")};
    if (rotate_)
        rows.push_back(toggle("WAKE_SCREEN_ON_CROWN_UP", "WAKE_SCREEN_ON_CROWN_UP_SWITCH_ID", "activateOnCrownUpValue:",
                              "setActivateOnCrownUpValue:specifier:"));
    if (autoLaunch_) rows.push_back(toggle("AUTO_LAUNCH_MEDIA", "AUTO_LAUNCH_MEDIA", "mediaAutoLaunchValue:", "setMediaAutoLaunch:specifier:"));
    // What to show on wrist raise has no meaning while the gesture is disallowed, so the group is
    // left out.
    if (!disallowed)
        for (auto& row : _onWristRaiseGroup()) rows.push_back(row);
    if (backlight_) {
        for (auto& row : _onTapGroup()) rows.push_back(row);
    } else {
        KQLogDefault(zeb_log(), "Paired watch doesn't have Backlight Extend Capability, hiding associated settings.");
    }
    return rows;
}

KQValue ZEBWristRaiseDataSource::activateOnWristRaiseValue(const XTSpecifierRef&) {
    // The stored key says "disallow" and the switch says "allow", so the value is inverted here
    // and again in the setter. An absent key reads as false, which shows the switch on.
    return !storedBool(wakeGesture_, kLoopra, "kDisallowWakeGestureSetting", false);
}

// Stores the inverted value, then works out the list as it should look and hands the difference to
// the observers. Turning the switch on stores false for the disallow key.
void ZEBWristRaiseDataSource::setActivateOnWristRaiseValueSpecifier(const KQValue& value, const XTSpecifierRef&) {
    const bool on = value.boolValue();
    write(wakeGesture_, kLoopra, "kDisallowWakeGestureSetting", !on);
    const std::vector<XTSpecifierRef> now = specifiers();
    // One animated batch: the wake group comes or goes, nothing else is rebuilt.
    std::vector<XTSpecifierRef> after = now;
    // Searches the current contents of the edited list on every call, because an index found
    // before an insertion or erasure would be stale. Gives -1 when the group is absent.
    auto groupOf = [&after](const std::string& id) {
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i]->isGroup() && after[i]->identifier() == id) return int64_t(i);
        return int64_t(-1);
    };
    if (on) {
        // Either form of the group may already be there, for instance when the switch is set to on
        // twice; adding another would duplicate it.
        if (groupOf("ON_WRIST_RAISE_GROUP_ID") < 0 && groupOf("APP_STICKINESS_GROUP_ID") < 0) {
            const std::string anchor = rotate_ ? "WAKE_SCREEN_ON_CROWN_UP_SWITCH_ID" : "WAKE_SCREEN_ON_WRIST_RAISE_SWITCH_ID";
            auto at = std::find_if(after.begin(), after.end(), [&anchor](const XTSpecifierRef& r) { return r->identifier() == anchor; });
            if (at != after.end()) {
                auto group = _onWristRaiseGroup();
                after.insert(at + 1, group.begin(), group.end());
            }
        }
    } else {
        for (const char* id : {"ON_WRIST_RAISE_GROUP_ID", "APP_STICKINESS_GROUP_ID"}) {
            const int64_t start = groupOf(id);
            if (start < 0) continue;
            // Walks to the next group header or the end of the list. With the group at index 2,
            // two rows after it and the tap group at 5, the scan stops at 5 and entries 2 to 4 are
            // erased.
            size_t end = size_t(start) + 1;
            while (end < after.size() && !after[end]->isGroup()) ++end;
            after.erase(after.begin() + start, after.begin() + int64_t(end));
        }
    }
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(now);
    updates->replaceAllSpecifiersWithSpecifiers(after);
    performUpdates(*updates);
}

// The crown and media switches default to true, so they show as on until a value is stored. Their
// keys share the accessor slot of the wake gesture, as they are in the same domain.
KQValue ZEBWristRaiseDataSource::activateOnCrownUpValue(const XTSpecifierRef&) { return storedBool(wakeGesture_, kLoopra, "enableRotateToWake", true); }

void ZEBWristRaiseDataSource::setActivateOnCrownUpValueSpecifier(const KQValue& value, const XTSpecifierRef&) {
    write(wakeGesture_, kLoopra, "enableRotateToWake", value.boolValue());
}

KQValue ZEBWristRaiseDataSource::mediaAutoLaunchValue(const XTSpecifierRef&) { return storedBool(wakeGesture_, kLoopra, "mediaAutoLaunch", true); }

void ZEBWristRaiseDataSource::setMediaAutoLaunchSpecifier(const KQValue& value, const XTSpecifierRef&) {
    write(wakeGesture_, kLoopra, "mediaAutoLaunch", value.boolValue());
}

// Absent values and anything below 16 seconds count as short: 15 gives true, 70 gives false.
// setBacklightExtendValue uses the same limit, and the two must agree or the check would move when
// the list is rebuilt.
bool ZEBWristRaiseDataSource::isWakeSetToShort() {
    auto& a = accessor(backlightExtend_, kSystemPrefs);
    if (!a) return true;
    a->synchronize();
    const KQValue seconds = a->objectForKey("AutoScreenOffSeconds");
    return seconds.isNil() || seconds.integerValue() < 16;
}

// Moves the check mark and footer of one group within the loaded list, without rebuilding rows. It
// stores nothing, so the caller must write the value itself. If the group or row is not in the
// list it returns quietly, and the caller's write still happens.
void ZEBWristRaiseDataSource::checkInGroup(const std::string& groupID, const std::string& rowID, std::optional<std::string> footer,
                                           bool animated) {
    XTSpecifierRef group, row;
    for (const auto& r : specifiers()) {
        if (r->isGroup() && r->identifier() == groupID) group = r;
        else if (!r->isGroup() && r->identifier() == rowID) row = r;
    }
    if (!group || !row) return;
    group->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
    // The footer is replaced or removed on every call, so passing none clears the earlier text.
    if (footer) group->setPropertyForKey(text(*footer), XTFooterTextGroupKey);
    else group->removePropertyForKey(XTFooterTextGroupKey);
    // The lists before and after hold the same objects, so a comparison alone would find no
    // change. The predicate names the group as the entry that needs a reload.
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(specifiers());
    updates->replaceAllSpecifiersWithSpecifiers(specifiers(), [&group](const XTSpecifierRef&, const XTSpecifierRef& after) {
        return after == group;
    });
    // The pane reads this flag while it applies the batch, so it must be set before
    // performUpdates. It goes back to true afterwards, so that other batches, such as the wrist
    // raise switch's, stay animated.
    batchAnimated_ = animated;
    performUpdates(*updates);
    batchAnimated_ = true;
}

void ZEBWristRaiseDataSource::setViewOnWakeDisabled(bool disabled) {
    checkInGroup("ON_WRIST_RAISE_GROUP_ID", disabled ? "ALLOW_PERSISTENT_APPS_ID" : "ALWAYS_SHOW_WATCH_FACE_ID",
                 std::string(disabled ? "RESUME_LAST_ACTIVITY_FOOTER" : "SHOW_WATCH_FACE_FOOTER"), false);
    write(viewOnWake_, kVeska, "viewOnWakeDisabled", disabled);
}

void ZEBWristRaiseDataSource::setAppStickiness(int64_t seconds) {
    checkInGroup("APP_STICKINESS_GROUP_ID", stickinessRow(seconds), stickinessFooter(seconds), true);
    write(viewOnWake_, kVeska, "OnWakeTimeoutSeconds", seconds);
}

void ZEBWristRaiseDataSource::setBacklightExtendValue(int64_t seconds) {
    // The tap footer is the same for both rows but must be passed again, since checkInGroup
    // removes a footer it is not given.
    checkInGroup("ON_TAP_GROUP_ID", seconds < 16 ? "SHORT_WAKE_ID" : "LONG_WAKE_ID", std::string("ON_TAP_FOOTER"), false);
    write(backlightExtend_, kSystemPrefs, "AutoScreenOffSeconds", seconds);
}

// ---- the pane

std::shared_ptr<ZEBWristRaiseController> ZEBWristRaiseController::init() {
    auto pane = std::shared_ptr<ZEBWristRaiseController>(new ZEBWristRaiseController());
    pane->_initListController();
    // specifiers() uses the data source without a null test, so it must be set before the list is
    // first asked for.
    pane->dataSource_ = ZEBWristRaiseDataSource::init();
    return pane;
}

std::vector<XTSpecifierRef> ZEBWristRaiseController::specifiers() {
    // Asks the data source just once per load and passes this pane as the observer, which is how
    // later batches reach dataSourcePerformUpdates.
    if (!hasSpecifiers()) mutableSpecifiers() = dataSource_->specifiersForSpecifierObserver(specifier(), shared_from_this());
    return mutableSpecifiers();
}

void ZEBWristRaiseController::reloadSpecifiers() {
    ++fullReloads_;
    XTListController::reloadSpecifiers();
}

void ZEBWristRaiseController::dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) {
    // With no data source yet, the batch is animated by default.
    const bool animated = !dataSource_ || dataSource_->batchAnimated();
    table()->performBatchUpdatesCompletion(
        [&] {
            // The list changes are applied first, because the section numbers looked up below must
            // belong to the updated list.
            updates.applyToListControllerAnimated(*this, animated);
            // A reloaded group is its whole section: the check marks and the footer.
            for (const auto& group : updates.specifiersForOperation(XTSpecifierUpdateOperation::Reload)) {
                const auto members = group->isGroup() ? specifiersInGroup(group) : std::vector<XTSpecifierRef>{};
                // The section is found through the group's first member. A reloaded entry that is
                // not a group, or a group without members or an index path, is skipped.
                const auto first = members.empty() ? std::nullopt : indexPathForSpecifier(members.front());
                if (first)
                    table()->reloadSectionsWithRowAnimation({first->section}, animated ? UXTableViewRowAnimation::Fade
                                                                                        : UXTableViewRowAnimation::None);
            }
        },
        nullptr);
}

// Translates the tapped identifier into a setter call. The seconds must equal the values given to
// item() when the rows were built, and a new radio row needs a branch here or its tap stores
// nothing. A missing row, or one without a branch, goes straight to the base class.
void ZEBWristRaiseController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    const std::string id = row ? row->identifier() : std::string();
    if (id == "ALLOW_PERSISTENT_APPS_ID") dataSource_->setViewOnWakeDisabled(true);
    else if (id == "ALWAYS_SHOW_WATCH_FACE_ID") dataSource_->setViewOnWakeDisabled(false);
    else if (id == "APP_STICKS_IN_SESSION_ID") dataSource_->setAppStickiness(30);
    else if (id == "EIGHT_MINUTE_WINDOW_ID") dataSource_->setAppStickiness(120);
    else if (id == "ONE_HOUR_WINDOW_ID") dataSource_->setAppStickiness(3600);
    else if (id == "ALWAYS_SHOW_WATCH_FACE_NO_STICKINESS_ID") dataSource_->setAppStickiness(-1);
    else if (id == "SHORT_WAKE_ID") dataSource_->setBacklightExtendValue(15);
    else if (id == "LONG_WAKE_ID") dataSource_->setBacklightExtendValue(70);
    // The base class runs for every tap, after the setter, so its own selection handling is kept.
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
}
