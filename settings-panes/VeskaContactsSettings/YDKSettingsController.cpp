/*
 * Reads and writes the watch's sorting and name preferences and supplies the rows that edit them.
 * The main pane loads its rows from a plist; its getters prefer the value stored for the watch and
 * otherwise fall back on the phone's. Setters on the pane and on the short-name page store a value
 * in its domain first and then ask the sync manager to push the key. The two controllers hold
 * separate accessors on the same person-name domain, which is how the pane's Short Name row picks
 * up what the page wrote. Each reads once, in init, whether the watch is legacy, and both send
 * name values for such a watch through one shared mapping.
 */
#include "settings-panes/VeskaContactsSettings/YDKSettingsController.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCContactStore.h"

// Rows name their getters and setters by string, so a selector passed in specifiers(), such as
// "setShortNameEnabled:", has to match its registration below exactly, colon included.
KQ_REGISTER_CLASS(YDKSettingsController)
KQ_REGISTER_CLASS(YDKSettingsShortNameController)

#define YDK_GETTER(Class, selector, member)                                                \
    KQ_REGISTER_METHOD(Class, selector, [](Class& self, const KQArray& args) {             \
        return self.member(args.get(0).objectAs<XTSpecifier>());                            \
    })
#define YDK_SETTER(Class, selector, member)                                                \
    KQ_REGISTER_METHOD(Class, selector, [](Class& self, const KQArray& args) {             \
        self.member(args.get(0), args.get(1).objectAs<XTSpecifier>());                      \
    })
YDK_GETTER(YDKSettingsController, "contactsSortOrder:", contactsSortOrder)
YDK_SETTER(YDKSettingsController, "setContactsSortOrder:specifier:", setContactsSortOrderSpecifier)
YDK_GETTER(YDKSettingsController, "personNameOrder:", personNameOrder)
YDK_GETTER(YDKSettingsController, "shortName:", shortName)
YDK_SETTER(YDKSettingsController, "setPersonNameOrder:specifier:", setPersonNameOrderSpecifier)
#undef YDK_GETTER
#undef YDK_SETTER
KQ_REGISTER_METHOD(YDKSettingsShortNameController, "shortNameEnabled",
                   [](YDKSettingsShortNameController& self, const KQArray&) { return self.shortNameEnabled(); })
KQ_REGISTER_METHOD(YDKSettingsShortNameController, "setShortNameEnabled:",
                   [](YDKSettingsShortNameController& self, const KQArray& args) { self.setShortNameEnabled(args.get(0)); })
KQ_REGISTER_METHOD(YDKSettingsShortNameController, "preferNicknames",
                   [](YDKSettingsShortNameController& self, const KQArray&) { return self.preferNicknames(); })
KQ_REGISTER_METHOD(YDKSettingsShortNameController, "setPreferNicknames:",
                   [](YDKSettingsShortNameController& self, const KQArray& args) { self.setPreferNicknames(args.get(0)); })

namespace {

// Values 1 to 4 and their row titles.
const char* const kFormatTitles[] = {"SHORT_NAME_FORMAT_INITIAL_LAST", "SHORT_NAME_FORMAT_INITIAL_FIRST",
                                     "SHORT_NAME_FORMAT_FIRST_ONLY", "SHORT_NAME_FORMAT_LAST_ONLY"};

// The title key of a format; the footer and the Short Name row show First Name Only for one outside 1, 2 and 4.
const char* formatTitle(int64_t format) {
    // The test also keeps the index in range: 2 reads entry 1, while 3 and a stray value such as 7
    // both take the fallback title without touching the array.
    return format == 1 || format == 2 || format == 4 ? kFormatTitles[format - 1] : "SHORT_NAME_FORMAT_FIRST_ONLY";
}

// Tells the two on/off name keys from the two integer ones, so that stored values can be brought
// to the right type before they are mapped.
bool isBooleanKey(const KQValue& key) {
    return key == KQValue(KQPersonNameDefaultShortNameEnabledKey) || key == KQValue(KQPersonNameDefaultShouldPreferNicknamesKey);
}

}  // namespace

std::shared_ptr<KQBundle> VeskaContactsSettingsBundle() {
    // The lookup runs on the first call only and its result is kept, even if it is null.
    static const std::shared_ptr<KQBundle> bundle = [] {
        auto found = KQBundle::bundleWithIdentifier("com.orvane.VeskaContactsSettings");
        return found ? found : KQBundle::bundleForClass(YDKSettingsController::kqClass());
    }();
    return bundle;
}

std::string YDKLocalizedString(const std::string& key) {
    auto bundle = VeskaContactsSettingsBundle();
    // Without a bundle the text is empty; callers get no error.
    return bundle ? bundle->localizedStringForKey(key, {}, "VeskaContactsSettings") : std::string();
}

KQValue YDKShortNameEnabled(QEJDomainAccessor& personName) {
    // Synchronizing before the read matters because the pane and the short-name page write this
    // domain through different accessors.
    personName.synchronize();
    KQValue stored = personName.objectForKey(KQPersonNameDefaultShortNameEnabledKey);
    // Only a missing value counts as on; a stored false is not nil and is returned as it is.
    return stored.isNil() ? KQValue(true) : stored;
}

KQValue YDKShortNameFormat(QEJDomainAccessor& personName) {
    personName.synchronize();
    KQValue stored = personName.objectForKey(KQPersonNameDefaultShortNameFormatKey);
    // A stored number is passed on unchecked, so callers must cope with one outside 1 to 4: the
    // pane falls back to a title, and the page checks no row.
    return stored.isNil() ? KQValue(KQPersonNameComponentsFormatter::_defaultShortNameFormat()) : stored;
}

bool YDKActiveWatchIsLegacy() {
    auto active = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // The null test must come first, as the version is asked of the active device. The comparison
    // is strict: 1.2 is legacy, 2.0 itself is not.
    return active && VXBriselVersionForRemoteDevice(active) < 0x20000;
}

// ---- the main pane

std::shared_ptr<YDKSettingsController> YDKSettingsController::init() {
    // The constructor is protected, which rules out make_shared. The pane needs its shared owner
    // before the observers below are added, since they refer to it through that pointer.
    auto pane = std::shared_ptr<YDKSettingsController>(new YDKSettingsController());
    pane->_initNotificationAppController();
    pane->manager_ = QEJManager::init();
    pane->peoplePicker_ = QEJDomainAccessor::initWithDomainOrNoWatch(PeoplePickerDomain);
    pane->personName_ = QEJDomainAccessor::initWithDomainOrNoWatch(KQPersonNameDefaultNamePreferencesDomain);
    // The token is kept because the destructor needs it to remove this observer. Delivery is on
    // the main queue, as the handler reloads rows.
    pane->storeObserver_ = KQNotificationCenter::defaultCenter().addObserver<YDKSettingsController>(
        pane, PCContactStoreDidChangeNotification, nullptr, KQQueue::main(),
        [](YDKSettingsController& self, const KQNotification& n) { self._contactStoreDidChange(n); });
    // The callback holds the pane weakly. A strong capture would let the center keep the pane
    // alive, and the destructor that removes the observer would not run.
    std::weak_ptr<YDKSettingsController> weak = pane;
    // Here the raw pointer is the observer's identity, and the destructor passes the same pointer
    // and name to remove it.
    KQKelpraCenter::sharedCenter().addObserver(pane.get(), KQPersonNamePreferencesDidChangeNotification, [weak](const std::string&) {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
    // Read once, so a pane that already exists keeps this answer even if the active watch or its
    // version changes.
    pane->legacy_ = YDKActiveWatchIsLegacy();
    return pane;
}

YDKSettingsController::~YDKSettingsController() {
    KQNotificationCenter::defaultCenter().removeObserver(storeObserver_);
    KQKelpraCenter::sharedCenter().removeObserver(this, KQPersonNamePreferencesDidChangeNotification);
}

void YDKSettingsController::_contactStoreDidChange(const KQNotification&) { reloadSpecifiers(); }

// The sense is reversed on the way: mirroring on means custom off, so true pushes the phone's
// values and false the watch's.
void YDKSettingsController::mirrorSettingsChanged(bool mirror) { synchronizeContactsSettings(!mirror); }

std::optional<std::vector<XTSpecifierRef>> YDKSettingsController::mirroredApplicationGroupSpecifiers() {
    auto self = shared_from_this();
    auto rows = loadSpecifiersFromPlistNameTargetBundle("VeskaContactsSettings", self, VeskaContactsSettingsBundle());
    // Going from the back means that, should an identifier occur twice, the row nearer the top is
    // the one remembered.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if ((*it)->identifier() == YDKContactsSortOrderKey) {
            sortOrderRow_ = *it;
            sortOrderRow_->setTarget(self);
        } else if ((*it)->identifier() == KQPersonNameDefaultDisplayNameOrderKey) {
            displayOrderRow_ = *it;
            displayOrderRow_->setTarget(self);
        }
    }
    return rows;
}

// Every value here comes from the phone's current settings and none from the watch's domains,
// because the text describes what mirroring will use.
std::optional<std::string> YDKSettingsController::localizedMirroringDetailFooter() {
    auto line = [](const std::string& title, const std::string& value) {
        return KQFormat(YDKLocalizedString("SETTING_DESCRIPTION_LINE_FORMAT_WITH_COLON"), YDKLocalizedString(title),
                        YDKLocalizedString(value));
    };
    using F = KQPersonNameComponentsFormatter;
    // The two tests differ: a sort ordering of 0 reads as first name first and any other as last,
    // while only display order 1 reads as first.
    std::vector<std::string> lines{line("Sort Order", KDPersonGetSortOrdering() != 0 ? "LAST" : "FIRST"),
                                   line("Display Order", F::_defaultDisplayNameOrder() == 1 ? "FIRST" : "LAST")};
    // With short names off the format has no effect, so its line is dropped and the footer has
    // three lines instead of four.
    if (F::_shortNameIsEnabled()) {
        lines.push_back(line("Short Name", formatTitle(F::_defaultShortNameFormat())));
    }
    lines.push_back(line("Prefer Nicknames", F::_shouldPreferNicknames() ? "ON" : "OFF"));
    std::string footer;
    // The newline goes in front of each line but the first, so the footer neither starts nor ends
    // with one.
    for (const auto& text : lines) footer += (footer.empty() ? "" : "\n") + text;
    return footer;
}

std::string YDKSettingsController::localizedPaneTitle() { return YDKLocalizedString("CONTACTS"); }

KQValue YDKSettingsController::contactsSortOrder(const XTSpecifierRef&) {
    KQValue stored = _getValueForKeyInDomainAccessor(YDKContactsSortOrderKey, peoplePicker_);
    if (!stored.isNil()) return stored;
    // Unsigned like the value the setter stores, so the row gets the same type whether or not the
    // watch has its own order.
    return static_cast<uint64_t>(KDPersonGetSortOrdering());
}

void YDKSettingsController::setContactsSortOrderSpecifier(const KQValue& order, const XTSpecifierRef&) {
    // The sort key is not among the name keys, so even on a legacy watch this makes a single push
    // with no mapping.
    _setValueForKeyInDomainAccessorSyncWithClient(static_cast<uint64_t>(order.integerValue()), YDKContactsSortOrderKey, peoplePicker_,
                                                  true);
}

KQValue YDKSettingsController::personNameOrder(const XTSpecifierRef&) {
    KQValue stored = _getValueForKeyInDomainAccessor(KQPersonNameDefaultDisplayNameOrderKey, personName_);
    if (!stored.isNil()) return stored;
    // The phone's order stands in until the watch has its own; 1 puts the first name first.
    return KQPersonNameComponentsFormatter::_defaultDisplayNameOrder();
}

KQValue YDKSettingsController::shortName(const XTSpecifierRef&) {
    // The switch is asked before the format because a stored format stays in place while short
    // names are off. With 4 stored, the row reads Off, then Last Name Only once they are on again.
    if (!YDKShortNameEnabled(*personName_).boolValue()) return YDKLocalizedString("OFF");
    return YDKLocalizedString(formatTitle(YDKShortNameFormat(*personName_).integerValue()));
}

void YDKSettingsController::setPersonNameOrderSpecifier(const KQValue& order, const XTSpecifierRef&) {
    _setValueForKeyInDomainAccessorSyncWithClient(order.integerValue(), KQPersonNameDefaultDisplayNameOrderKey, personName_, true);
}

// Pushes all keys after a change of mode. Custom sends the watch's stored values and mirroring the
// phone's; the sort order goes first in both cases.
void YDKSettingsController::synchronizeContactsSettings(bool custom) {
    if (custom) manager_->synchronizeVeskaDomainKeys(peoplePicker_->domain(), peoplePickerKeys());
    else manager_->synchronizeUserDefaultsDomainKeys(PeoplePickerDomain, peoplePickerKeys());
    // Newer watches take the person-name domain as it stands, so the work ends here for them.
    if (!legacy_) {
        if (custom) manager_->synchronizeVeskaDomainKeys(personName_->domain(), foundationKeys());
        else manager_->synchronizeUserDefaultsDomainKeys(KQPersonNameDefaultNamePreferencesDomain, foundationKeys());
        return;
    }
    // For a legacy watch both modes write into the people-picker accessor. Mirroring therefore
    // replaces the watch's legacy name values with the phone's, and this push is of the watch
    // domain even then.
    mapFoundationPreferenceKeysAndValuesToLegacyDomainAccessorWithSyncManager(foundationKeysAndValuesUsingDomainAccessor(custom),
                                                                              peoplePicker_, manager_);
}

const KQSet& YDKSettingsController::peoplePickerKeys() {
    static const KQSet keys{KQValue(YDKContactsSortOrderKey)};
    return keys;
}

// This set decides what counts as a name value, for mode changes and for the legacy check in the
// setter. A key added here also needs a phone value in the table below and, if it is a switch, a
// place in isBooleanKey.
const KQSet& YDKSettingsController::foundationKeys() {
    static const KQSet keys{KQValue(KQPersonNameDefaultDisplayNameOrderKey), KQValue(KQPersonNameDefaultShortNameEnabledKey),
                            KQValue(KQPersonNameDefaultShortNameFormatKey), KQValue(KQPersonNameDefaultShouldPreferNicknamesKey)};
    return keys;
}

// Collects one value for each name key, ready for the legacy mapping, so a legacy watch gets a
// full set even if the user changed just one setting.
KQDictionary YDKSettingsController::foundationKeysAndValuesUsingDomainAccessor(bool useWatchDomain) {
    using F = KQPersonNameComponentsFormatter;
    KQDictionary phone{{KQPersonNameDefaultDisplayNameOrderKey, F::_defaultDisplayNameOrder()},
                       {KQPersonNameDefaultShortNameEnabledKey, F::_shortNameIsEnabled()},
                       {KQPersonNameDefaultShortNameFormatKey, F::_defaultShortNameFormat()},
                       {KQPersonNameDefaultShouldPreferNicknamesKey, F::_shouldPreferNicknames()}};
    if (!useWatchDomain) return phone;
    KQDictionary values;
    // Each key falls back on its own. If the watch has only display order 2, the result holds that
    // 2 and the phone's short-name switch, format and nickname choice.
    for (const auto& key : foundationKeys()) {
        KQValue stored = _getValueForKeyInDomainAccessor(key.stringValue(), personName_);
        if (stored.isNil()) values.set(key, phone.get(key));
        else if (isBooleanKey(key)) values.set(key, stored.boolValue());
        else values.set(key, stored.integerValue());
    }
    return values;
}

KQValue YDKSettingsController::_getValueForKeyInDomainAccessor(const std::string& key,
                                                               const std::shared_ptr<QEJDomainAccessor>& accessor) {
    accessor->synchronize();
    return accessor->objectForKey(key);
}

// The push names a domain and a key but carries no value, so the value has to be stored and
// synchronized before it.
void YDKSettingsController::_setValueForKeyInDomainAccessorSyncWithClient(const KQValue& value, const std::string& key,
                                                                          const std::shared_ptr<QEJDomainAccessor>& accessor,
                                                                          bool sync) {
    accessor->setObjectForKey(value, key);
    accessor->synchronize();
    if (!sync) return;
    manager_->synchronizeVeskaDomainKeys(accessor->domain(), KQSet{KQValue(key)});
    // On a legacy watch a name value travels twice: under its own key in the push above, then
    // mapped into the people-picker domain. Display order 2 arrives there as personNameOrdering 1.
    if (legacy_ && foundationKeys().contains(KQValue(key)))
        mapFoundationPreferenceKeysAndValuesToLegacyDomainAccessorWithSyncManager(KQDictionary{{key, value}}, peoplePicker_, manager_);
}

// Static, so that the short-name page can use it with its own accessor and manager and without a
// pane.
void YDKSettingsController::mapFoundationPreferenceKeysAndValuesToLegacyDomainAccessorWithSyncManager(
    const KQDictionary& values, const std::shared_ptr<QEJDomainAccessor>& legacy, const std::shared_ptr<QEJManager>& manager) {
    KQDictionary mapped = KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(values, 0, 2);
    KQSet keys;
    // The keys to push are taken from the mapped result, since the legacy names differ from those
    // passed in: ShortNameFormat 4 becomes personShortNameFormat 3.
    for (const auto& [key, value] : mapped) {
        legacy->setIntegerForKey(value.integerValue(), key.stringValue());
        keys.add(key);
    }
    // Synchronizing and pushing after the loop sends all the mapped keys together in one push.
    legacy->synchronize();
    manager->synchronizeVeskaDomainKeys(legacy->domain(), keys);
}

// ---- the short-name page

std::shared_ptr<YDKSettingsShortNameController> YDKSettingsShortNameController::init() {
    auto page = std::shared_ptr<YDKSettingsShortNameController>(new YDKSettingsShortNameController());
    page->_initListController();
    page->manager_ = QEJManager::init();
    page->personName_ = QEJDomainAccessor::initWithDomainOrNoWatch(KQPersonNameDefaultNamePreferencesDomain);
    page->legacy_ = YDKActiveWatchIsLegacy();
    // The people-picker accessor exists only for a legacy watch and is null otherwise, so it may
    // be used only behind a check of legacy_.
    if (page->legacy_) page->peoplePicker_ = QEJDomainAccessor::initWithDomainOrNoWatch(PeoplePickerDomain);
    return page;
}

std::vector<XTSpecifierRef> YDKSettingsShortNameController::specifiers() {
    // Later calls return the rows already built. Selection and the switch compare row objects by
    // identity, so building new ones each time would break both.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto self = shared_from_this();
    auto toggle = [&](const std::string& title, const char* key, const char* setter, const char* getter) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(YDKLocalizedString(title), self, setter, getter,
                                                                                 nullptr, XTCellType::Switch, nullptr);
        row->setIdentifier(key);
        row->setPropertyForKey(true, XTDefaultValueKey);
        return row;
    };
    switchRow_ = toggle("Short Name", KQPersonNameDefaultShortNameEnabledKey, "setShortNameEnabled:", "shortNameEnabled");
    formatsGroup_ = XTSpecifier::groupSpecifierWithID("SHORT_NAME_FORMATS");
    formatsGroup_->setPropertyForKey(true, XTIsRadioGroupKey);
    formatsGroup_->setPropertyForKey(YDKLocalizedString("SHORT_NAME_FORMAT_EXPLANATORY"), XTFooterTextGroupKey);
    // The group leads the list, so its header and footer leave and return together with the four
    // formats.
    formatRows_ = {formatsGroup_};
    KQValue current = shortNameFormat();
    // The value is one more than the title's index: value 4 takes entry 3, Last Name Only. It is
    // also kept as the row's user info, which is what a tap stores.
    for (int64_t value = 1; value <= 4; ++value) {
        // These rows have no setter or getter; a tap is handled in
        // tableViewDidSelectRowAtIndexPath instead.
        auto item = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(YDKLocalizedString(kFormatTitles[value - 1]), self,
                                                                                  {}, {}, nullptr, XTCellType::ListItem, nullptr);
        item->setIdentifier(kFormatTitles[value - 1]);
        item->setUserInfo(value);
        // A current format outside 1 to 4 matches no row, which leaves the group with nothing
        // checked.
        if (current.isNumber() && current.integerValue() == value) formatsGroup_->setPropertyForKey(KQValue(item), XTRadioGroupCheckedSpecifierKey);
        formatRows_.push_back(item);
    }
    auto nicknamesGroup = XTSpecifier::groupSpecifierWithID("PREFER_NICKNAMES_GROUP");
    nicknamesGroup->setPropertyForKey(YDKLocalizedString("PREFER_NICKNAMES_EXPLANTORY"), XTFooterTextGroupKey);
    auto nicknames = toggle("Prefer Nicknames", KQPersonNameDefaultShouldPreferNicknamesKey, "setPreferNicknames:", "preferNicknames");

    std::vector<XTSpecifierRef> rows{switchRow_};
    // The format rows are built even when short names are off and merely left out here, so that
    // the switch can insert them later.
    if (shortNameEnabled().boolValue()) rows.insert(rows.end(), formatRows_.begin(), formatRows_.end());
    rows.push_back(nicknamesGroup);
    rows.push_back(nicknames);
    mutableSpecifiers() = rows;
    return rows;
}

void YDKSettingsShortNameController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    // Goes on only for a format row: the switch and the nicknames row belong to other groups, and
    // the group itself carries no format. Before specifiers() has run there is no group, and
    // nothing happens.
    if (!row || !formatsGroup_ || groupSpecifierForSpecifier(row) != formatsGroup_ || row == formatsGroup_) return;
    // The format is stored before the opening row reloads, because that row's getter reads it back
    // from the domain.
    setShortNameFormat(row->userInfo());
    formatsGroup_->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
    reloadOpeningRow();
}

void YDKSettingsShortNameController::setShortNameEnabled(const KQValue& enabled) {
    _setValueForKeySyncWithClient(enabled.boolValue(), KQPersonNameDefaultShortNameEnabledKey, true);
    // Asking the list whether the group is there keeps a repeated on or off from inserting or
    // removing the rows twice.
    bool shown = indexOfSpecifier(formatsGroup_) >= 0;
    if (!enabled.boolValue() && shown) removeContiguousSpecifiersAnimated(formatRows_, true);
    // The switch stands at index 0, so the group goes in at 1 and the four formats follow it,
    // ahead of the nicknames group.
    if (enabled.boolValue() && !shown) insertContiguousSpecifiersAtIndexAnimated(formatRows_, indexOfSpecifier(switchRow_) + 1, true);
    reloadOpeningRow();
}

void YDKSettingsShortNameController::reloadOpeningRow() {
    // Does nothing when the page has no list controller as its parent or was not opened from a
    // row.
    if (auto parent = kq::as<XTListController>(parentController()); parent && specifier()) parent->reloadSpecifier(specifier());
}

KQValue YDKSettingsShortNameController::shortNameEnabled() { return YDKShortNameEnabled(*personName_); }

// Stores and pushes only. The check mark and the opening row are left to the selection handler.
void YDKSettingsShortNameController::setShortNameFormat(const KQValue& format) {
    _setValueForKeySyncWithClient(format.integerValue(), KQPersonNameDefaultShortNameFormatKey, true);
}

KQValue YDKSettingsShortNameController::shortNameFormat() { return YDKShortNameFormat(*personName_); }

void YDKSettingsShortNameController::setPreferNicknames(const KQValue& prefer) {
    _setValueForKeySyncWithClient(prefer.boolValue(), KQPersonNameDefaultShouldPreferNicknamesKey, true);
}

KQValue YDKSettingsShortNameController::preferNicknames() {
    KQValue stored = _getValueForKey(KQPersonNameDefaultShouldPreferNicknamesKey);
    // Unlike the short-name switch, which counts as on when nothing is stored, this one follows
    // the phone's choice.
    return stored.isNil() ? KQValue(KQPersonNameComponentsFormatter::_shouldPreferNicknames()) : stored;
}

KQValue YDKSettingsShortNameController::_getValueForKey(const std::string& key) {
    personName_->synchronize();
    return personName_->objectForKey(key);
}

void YDKSettingsShortNameController::_setValueForKeySyncWithClient(const KQValue& value, const std::string& key, bool sync) {
    // The value is stored under its modern key on a legacy watch too, since the page and the
    // pane's row read it from there.
    personName_->setObjectForKey(value, key);
    personName_->synchronize();
    if (!sync) return;
    // A legacy watch gets only the mapped keys from this page, while the main pane's setter pushes
    // the modern key as well.
    if (legacy_)
        YDKSettingsController::mapFoundationPreferenceKeysAndValuesToLegacyDomainAccessorWithSyncManager(KQDictionary{{key, value}},
                                                                                                         peoplePicker_, manager_);
    else
        manager_->synchronizeVeskaDomainKeys(KQPersonNameDefaultNamePreferencesDomain, KQSet{KQValue(key)});
}
