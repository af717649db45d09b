/*
 * Reads and writes the watch calendar's settings through an accessor for its synced domain, and
 * works out which event calendars the watch shows. The accessor follows pairing: an unpair drops
 * it and a newly active device brings a fresh one, so reads in between come back empty and writes
 * are dropped. A changed calendar choice is stored first and then pushed by key through the sync
 * manager. The selection takes the shared instance's custom hashes, or else the phone's, turns
 * them into calendar identifiers and keeps the remaining calendars. The calendar app's own
 * defaults are reached separately and do not depend on pairing.
 */
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"

#include <set>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"
#include "settings-panes/calendar-support/YDWLogging.h"

KQ_REGISTER_CLASS(VeskaCalendarPreferences)

namespace {

// KQShared hands out its instance by type, so this wrapper gives the calendar app's defaults an
// entry of their own instead of claiming the one for KQUserDefaults.
struct AppDefaults {
    std::shared_ptr<KQUserDefaults> defaults;
};

}  // namespace

std::shared_ptr<VeskaCalendarPreferences> VeskaCalendarPreferences::init() {
    auto preferences = std::shared_ptr<VeskaCalendarPreferences>(new VeskaCalendarPreferences());
    preferences->syncManager_ = QEJManager::init();
    // Opened here directly because the became-active observer below reacts only to later changes.
    // It can be absent, which is why the methods that use it test it first.
    preferences->domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(CalendarAppIdentifier);
    // The shared client posts the pairing notifications from its first use on.
    (void)VXPairedDeviceRegistry::sharedInstance();
    auto& center = KQNotificationCenter::defaultCenter();
    // The observers are registered with a weak pointer. A strong one held there would keep the
    // object alive, and the destructor that removes the observers would not run.
    std::weak_ptr<VeskaCalendarPreferences> weak = preferences;
    preferences->unpairObserver_ = center.addObserver<VeskaCalendarPreferences>(
        weak, VXPairedDeviceRegistryDeviceDidUnpairNotification, nullptr, KQQueue::main(),
        [](VeskaCalendarPreferences& self, const KQNotification&) { self._handleDidUnpair(); });
    preferences->activeObserver_ = center.addObserver<VeskaCalendarPreferences>(
        weak, VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr, KQQueue::main(),
        [](VeskaCalendarPreferences& self, const KQNotification&) { self._handlePairedDeviceChanged(); });
    return preferences;
}

VeskaCalendarPreferences::~VeskaCalendarPreferences() {
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(unpairObserver_);
    center.removeObserver(activeObserver_);
}

// Synchronizes before reading so that a change made elsewhere in the domain is picked up. Without
// an accessor the result is an empty value, which callers treat like an absent key: lastViewMode()
// gives -1 and customDeselectedCalendarHashes() gives none.
KQValue VeskaCalendarPreferences::read(const char* key) {
    if (!domainAccessor_) return {};
    domainAccessor_->synchronize();
    return domainAccessor_->objectForKey(key);
}

// Drops the value without telling the caller when there is no accessor. Otherwise it synchronizes
// at once, so the value does not wait for a later write.
void VeskaCalendarPreferences::write(const char* key, const KQValue& value) {
    if (!domainAccessor_) return;
    domainAccessor_->setObjectForKey(value, key);
    domainAccessor_->synchronize();
}

int64_t VeskaCalendarPreferences::lastViewMode() {
    KQValue mode = read(VeskaCalendarLastViewTypeKey);
    // A stored value that is not a number also gives -1.
    return mode.isNumber() ? mode.integerValue() : -1;
}

void VeskaCalendarPreferences::setLastViewMode(int64_t mode) { write(VeskaCalendarLastViewTypeKey, mode); }
KQValue VeskaCalendarPreferences::lastViewedDate() { return read(VeskaCalendarLastViewedDateKey); }
void VeskaCalendarPreferences::setLastViewedDate(const KQValue& date) { write(VeskaCalendarLastViewedDateKey, date); }
KQValue VeskaCalendarPreferences::lastSuspendTime() { return read(VeskaCalendarLastSuspendTimeKey); }
void VeskaCalendarPreferences::setLastSuspendTime(const KQValue& time) { write(VeskaCalendarLastSuspendTimeKey, time); }

std::optional<KQArray> VeskaCalendarPreferences::customDeselectedCalendarHashes() {
    KQValue hashes = read(VeskaCalendarCustomDeselectedCalendarHashesKey);
    // None and an empty array must stay distinct: none falls back to the phone's choice, while an
    // empty array is a custom choice that hides nothing.
    if (!hashes.isArray()) return std::nullopt;
    return hashes.arrayValue();
}

void VeskaCalendarPreferences::setCustomDeselectedCalendarHashes(const std::optional<KQArray>& hashes) {
    // Logged ahead of the accessor check, so the requested hashes show up even when they are not
    // stored.
    KQLogDefault(ydw_log_selected_calendars(), "VeskaCalendarPreferences: Set Custom Deselected Hashes = %@",
                 hashes ? KQValue(*hashes) : KQValue());
    // Without an accessor nothing was written, so there is nothing to push.
    if (!domainAccessor_) return;
    // Written before the push, so that the domain already holds the new value when the manager is
    // asked to sync the key.
    write(VeskaCalendarCustomDeselectedCalendarHashesKey, hashes ? KQValue(*hashes) : KQValue());
    syncManager_->synchronizeVeskaDomainKeys(CalendarAppIdentifier, KQSet{VeskaCalendarCustomDeselectedCalendarHashesKey});
}

void VeskaCalendarPreferences::_handleDidUnpair() { domainAccessor_.reset(); }

void VeskaCalendarPreferences::_handlePairedDeviceChanged() {
    domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(CalendarAppIdentifier);
}

std::shared_ptr<VeskaCalendarPreferences> VeskaCalendarPreferences::sharedPreferences() {
    return KQShared<VeskaCalendarPreferences>::get([] { return init(); });
}

KQCalendarSet VeskaCalendarPreferences::currentSelectedCalendarsForEventStore(
    const std::shared_ptr<KQCalendarStore>& eventStore) {
    if (!eventStore) return {};
    auto all = eventStore->calendarsForEntityType(KQCalendarItemKind::Event);
    std::optional<KQArray> phoneHashes = KQCalendarPreferences::sharedPreferences()->deselectedCalendarSyncHashes();
    std::optional<KQArray> custom = sharedPreferences()->customDeselectedCalendarHashes();
    // The custom list replaces the phone's and is not merged with it. With custom [] and phone
    // [h1] nothing is hidden; with no custom list h1 is hidden; with neither list nothing is
    // hidden.
    KQArray deselected = custom ? *custom : phoneHashes.value_or(KQArray());
    KQLogDefault(ydw_log_selected_calendars(),
                 "VeskaCalendarPreferences: Custom Deselected Hashes = %@; Deselected Sync Hashes = %@",
                 custom ? KQValue(*custom) : KQValue(), phoneHashes ? KQValue(*phoneHashes) : KQValue());
    return _selectedCalendarsFromAllCalendarsDeselectedCalendarHashes(all, deselected);
}

KQCalendarSet VeskaCalendarPreferences::_selectedCalendarsFromAllCalendarsDeselectedCalendarHashes(
    const std::vector<std::shared_ptr<KQCalendar>>& all, const KQArray& deselectedHashes) {
    KQArray hiddenIDs = _calendarIDsForHashesInCalendars(deselectedHashes, all);
    std::set<std::string> hidden;
    for (const auto& identifier : hiddenIDs) hidden.insert(identifier.stringValue());
    KQCalendarSet selected;
    selected.reserve(all.size());
    for (const auto& calendar : all) {
        auto identifier = calendar->calendarIdentifier();
        // A calendar without an identifier is left out even when no hash is deselected.
        if (identifier && !hidden.count(*identifier)) KQCalendarSetAdd(selected, calendar);
    }
    KQLogDefault(ydw_log_selected_calendars(),
                 "VeskaCalendarPreferences: Computed selected calendars (All Calendars = %@; Selected Calendars = %@; "
                 "Deselected Hashes = %@; Deselected IDs = %@)",
                 veskaDescriptionForCalendars(all), veskaDescriptionForCalendars(selected), deselectedHashes, hiddenIDs);
    return selected;
}

KQArray VeskaCalendarPreferences::_calendarIDsForHashesInCalendars(
    const KQArray& hashes, const std::vector<std::shared_ptr<KQCalendar>>& calendars) {
    KQArray calendarHashes;
    for (const auto& calendar : calendars) {
        auto hash = calendar->syncHash();
        // A calendar without a hash still takes a slot, because the index found here is used on
        // calendars. For hashes A, none, B, looking up B gives 2, which is calendars[2]; without
        // the null it would give 1 and pick the wrong calendar.
        calendarHashes.add(hash ? KQValue(*hash) : KQValue::null());
    }
    KQArray identifiers;
    for (const auto& hash : hashes) {
        auto index = calendarHashes.indexOf(hash);
        // A hash that matches no current calendar is skipped, so the result can be shorter than
        // the input.
        if (!index) continue;
        if (auto identifier = calendars[*index]->calendarIdentifier()) identifiers.add(*identifier);
    }
    return identifiers;
}

std::shared_ptr<KQUserDefaults> VeskaCalendarPreferences::appDefaults() {
    auto made = KQShared<AppDefaults>::get([] {
        auto holder = std::make_shared<AppDefaults>();
        auto main = KQBundle::mainBundle();
        // The whole && test is the condition, so a missing main bundle also leads to the suite.
        // The choice is made on the first call and then kept in the shared holder.
        holder->defaults = main && main->bundleIdentifier() == VeskaCalendarAppDefaultsDomain
                               ? KQUserDefaults::standardUserDefaults()
                               : KQUserDefaults::initWithSuiteName(VeskaCalendarAppDefaultsDomain);
        return holder;
    });
    return made->defaults;
}
