/*
 * Builds the notification settings of the shown watch and the panes its rows open. A shared data
 * source gathers rows from a plist, pane bundles, fixed entries and installed watch apps, then
 * adds a mirror switch for the remaining phone sections that pass its filters. Loading depends on
 * order: rows built early decide which sections still need a switch, so the section list is
 * narrowed step by step and read afresh on a reload. Switches and per-app panes meet in one stored
 * record per phone app, read and written through the data source. The list pane caches the rows,
 * draws the mirror cells and applies updates the data source sends. A sample pane at the end keeps
 * its values in its own preferences domain.
 */
#include "companion/settings/notifications/ZEBNotificationsController.h"

#include <algorithm>

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQDate.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/faces/QELClockStatusBarSettings.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRGatewayManager.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXScreen.h"

// Registration lets string selectors reach these classes. The method names registered below must
// match, character for character, the selectors that rows are built with, since the compiler
// compares neither side.
KQ_REGISTER_CLASS(ZEBNotificationsDataSource)
KQ_REGISTER_CLASS(ZEBNotificationsController)
KQ_REGISTER_CLASS(ZEBNotificationCell)
KQ_REGISTER_CLASS(ZEBNotificationAppController)
KQ_REGISTER_CLASS(ZEBNotificationsOnlyAppListController)
KQ_REGISTER_CLASS(ZEBReminderListController)
KQ_REGISTER_CLASS(ZEBTocksetAppWithNotificationsController)
KQ_REGISTER_CLASS(ZEBSampleApplicationListController)
KQ_REGISTER_METHOD(ZEBNotificationsDataSource, "lazyLoadBundle:", [](ZEBNotificationsDataSource& self, const KQArray& args) {
    self.lazyLoadBundle(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBNotificationsDataSource, "showOnTrovikState:", [](ZEBNotificationsDataSource& self, const KQArray& args) {
    return self.showOnTrovikState(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBNotificationsDataSource, "setShowOnTrovikState:specifier:", [](ZEBNotificationsDataSource& self, const KQArray& args) {
    // Setters receive the new value at index 0 and the row at index 1, while getters receive the
    // row at index 0. Swapping the two would hand the setter a row where it expects the switch
    // state.
    self.setShowOnTrovikStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBNotificationsDataSource, "notificationsIndicatorActive:", [](ZEBNotificationsDataSource& self, const KQArray& args) {
    return self.notificationsIndicatorActive(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBNotificationsDataSource, "setNotificationsIndicatorActive:specifier:", [](ZEBNotificationsDataSource& self, const KQArray& args) {
    self.setNotificationsIndicatorActiveSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBTocksetAppWithNotificationsController, "mirrorState:", [](ZEBTocksetAppWithNotificationsController& self, const KQArray& args) {
    return self.mirrorState(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBTocksetAppWithNotificationsController, "setMirrorState:specifier:",
                   [](ZEBTocksetAppWithNotificationsController& self, const KQArray& args) {
                       self.setMirrorStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBSampleApplicationListController, "awesomeFeatureEnabled:", [](ZEBSampleApplicationListController& self, const KQArray& args) {
    return self.awesomeFeatureEnabled(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSampleApplicationListController, "setAwesomeFeatureEnabled:specifier:",
                   [](ZEBSampleApplicationListController& self, const KQArray& args) {
                       self.setAwesomeFeatureEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBSampleApplicationListController, "linkListSelection:", [](ZEBSampleApplicationListController& self, const KQArray& args) {
    return self.linkListSelection(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSampleApplicationListController, "setLinkListSelection:specifier:",
                   [](ZEBSampleApplicationListController& self, const KQArray& args) {
                       self.setLinkListSelectionSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })

namespace {

// Default strings table for text(); titles kept in another table, such as REMINDERS in "Settings",
// must name it at the call.
constexpr const char kTable[] = "Notifications";
// Preferences domain used by the sample pane alone, apart from the mirror records that the data
// source keeps.
constexpr const char kSampleDomain[] = "com.orvane.veska-sample-app";

std::string text(const std::string& key, const char* table = kTable) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, table); }

// The capability is asked for on every call instead of being stored, so rows built after a change
// of shown watch follow the new one.
bool shownWatchHas(const char* capability) { return XKTDeviceHasCapabilityForString(ZEBShownWatch(), capability); }

// The sort is stable, so rows whose titles compare equal keep the order in which they were added
// and do not swap places between loads.
void sortByTitle(std::vector<XTSpecifierRef>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const XTSpecifierRef& a, const XTSpecifierRef& b) {
        return KQLocalizedCaseInsensitiveCompare(a->name(), b->name()) < 0;
    });
}

// The row has neither setter nor getter because it shows no value of its own; a tap opens the
// given pane class.
XTSpecifierRef linkRow(const std::string& title, const std::shared_ptr<KQObject>& target, const KQClass* pane) {
    return XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(title, target, {}, {}, pane, XTCellType::Link, nullptr);
}

// The phone app's own name, when the section has none.
std::string phoneAppName(const std::string& bundleID) {
    auto record = KQInstalledApplications::recordForBundleIdentifier(bundleID);
    return record ? record->localizedName : std::string();
}

// Can return an empty string, when the section has no display name and the phone has no record of
// the app.
std::string sectionTitle(const ZEBSectionRef& section) {
    return section->displayName.empty() ? phoneAppName(section->sectionID) : section->displayName;
}

// Names a pane bundle to leave out of the list, either outright or when the shown watch lacks a
// capability.
struct PaneCondition {
    const char* bundleID;
    const char* missingCapability;  // nullptr: always
};
// Bundle identifiers are unique in this table, because the lookup stops at the first match and a
// second entry for the same pane would not be reached.
constexpr PaneCondition kSkippedPanes[] = {
    {"com.orvane.tickhall", nullptr},
    {"com.orvane.VeskaContactsSettings", nullptr},
    {"com.orvane.VeskaMusicZizaziSettings", nullptr},
    {"com.orvane.TickerZizaziSettings", nullptr},
    {"com.orvane.skyzizazisettings", nullptr},
    {"com.orvane.ExertionSettings", nullptr},
    {"com.orvane.CareSettings", nullptr},
    {"com.orvane.CalmBreathSettings", XKTBreatheAppCapabilityKey},
    {"com.orvane.private.PodcastsZizaziSettings", XKTPodcastsAppCapabilityKey},
    {"com.orvane.CardioraSettings", XKTHeartRateTwoAppCapabilityKey},
    {"com.orvane.cuplink.settings", XKTCuplinkCapabilityKey},
};

// Ties the identifier of a row in this list to the phone section it already covers, as the two
// often differ.
struct WhiteListEntry {
    const char* row;
    const char* section;
    const char* capability;  // nullptr: always
};
// Despite its name, the table feeds an exclusion: a section found through it gets no mirror
// switch, since its row is in the list already. A new pane whose identifier differs from its
// section's needs an entry here, or the app would appear twice.
constexpr WhiteListEntry kWhiteList[] = {
    {"com.orvane.VeskaMapsZizaziSettings", "com.orvane.Maps", nullptr},
    {"com.orvane.VeskaMusic", "com.orvane.Music", nullptr},
    {"com.orvane.VeskaMailZizaziSettings", "com.orvane.postwick", nullptr},
    {"com.orvane.VeskaLedgraZizaziSettings", "com.orvane.Ledgra", nullptr},
    {"com.orvane.VeskaPhotosZizaziSettings", "com.orvane.lumenreel", nullptr},
    {"com.orvane.VeskaContactsSettings", "com.orvane.MobileCardfile", nullptr},
    {"com.orvane.ChatZizaziSettings", "com.orvane.Textmoor", nullptr},
    {"com.orvane.VeskaAlarm", "com.orvane.tickhall", nullptr},
    {"com.orvane.DialZizaziSettings", "com.orvane.callwright", nullptr},
    {"com.orvane.VeskaCalendarZizaziSettings", "com.orvane.almanor", nullptr},
    {"com.orvane.weather.trovikapp", "com.orvane.skyzizazisettings", nullptr},
    {"com.orvane.stocks.watchapp", "com.orvane.TickerZizaziSettings", nullptr},
    {"com.orvane.ActivityMonitorApp", "com.orvane.CareAppsSettings", nullptr},
    {"com.orvane.CareAppsSettings", "com.orvane.Rorovuz", nullptr},
    {"com.orvane.ExertionApp", "com.orvane.ExertionSettings", nullptr},
    {"com.orvane.VeskaHome", "com.orvane.Home", XKTHomeAppCapabilityKey},
    {"com.orvane.private.PodcastsZizaziSettings", "com.orvane.podcasts", XKTPodcastsAppCapabilityKey},
    {"com.orvane.veskanews", "com.orvane.news", XKTNewsAppCapabilityKey},
};

}  // namespace

// Used as the filter when pane bundles are listed; true means no row. With the capability present,
// CalmBreathSettings falls through to the last test in the loop and is kept, while tickhall, which
// has no capability, is skipped at once.
bool ZEBNotificationsSkipsPaneBundle(const std::string& bundleIdentifier) {
    for (const auto& pane : kSkippedPanes) {
        if (bundleIdentifier != pane.bundleID) continue;
        if (!pane.missingCapability) return true;
        if (!shownWatchHas(pane.missingCapability)) return true;
        // Reached when the watch has the capability. One pane has a further condition, that its
        // app is installed; for the others the comparison is false and the pane stays.
        return bundleIdentifier == "com.orvane.cuplink.settings" && !ZEBIsWalkieTalkieAppInstalled();
    }
    // A bundle that is not in the table is kept, so new panes appear without a change here.
    return false;
}

// Three outcomes: a listed row gives its phone section, a listed row whose capability is missing
// gives nothing, and an unlisted row gives its own identifier. So "com.orvane.VeskaMusic" gives
// "com.orvane.Music", and "com.orvane.reminders" gives itself.
std::optional<std::string> ZEBNotificationsWhiteListedSection(const std::string& rowIdentifier) {
    for (const auto& entry : kWhiteList)
        if (rowIdentifier == entry.row) {
            // Without the capability the row claims no section, which leaves that section free to
            // get a mirror switch.
            if (entry.capability && !shownWatchHas(entry.capability)) return std::nullopt;
            return std::string(entry.section);
        }
    // Falling back to the identifier covers rows that are named after their section and saves
    // listing them.
    return rowIdentifier;
}

// ---- data source

std::shared_ptr<ZEBNotificationsDataSource> ZEBNotificationsDataSource::init() {
    auto source = std::shared_ptr<ZEBNotificationsDataSource>(new ZEBNotificationsDataSource());
    source->pwAppsSettings();
    source->refreshPWSections();
    // The observers hold the source weakly. A strong capture would keep it alive through its own
    // registration, and the destructor that removes the observers would not run.
    std::weak_ptr<ZEBNotificationsDataSource> weak = source;
    auto& center = KQNotificationCenter::defaultCenter();
    // Both observers are delivered on the main queue, the same queue on which the payment row is
    // retitled.
    source->becomeActive_ = center.addObserverForName("com.orvane.PreferencesApp.willBecomeActive", nullptr, KQQueue::main(),
                                                      [weak](const KQNotification&) {
                                                          if (auto self = weak.lock()) self->becomeActive();
                                                      });
    source->unpair_ = center.addObserverForName(VXPairedDeviceRegistryDeviceDidUnpairNotification, nullptr, KQQueue::main(),
                                                [weak](const KQNotification&) {
                                                    if (auto self = weak.lock()) self->handleDidUnpair();
                                                });
    // The queue must exist before rows are loaded, because each mirror row carries a reference to
    // it for its cell.
    source->localIconLoadingQueue_ = KQOperationQueue::init();
    // Up to eight icon operations run at once, a limit shared by the mirror rows since they use
    // this one queue.
    source->localIconLoadingQueue_->setMaxConcurrentOperationCount(8);
    return source;
}

// The tokens are tested first because they are set after construction, in init. Icon work still
// queued is cancelled, as the list that wanted it is going away.
ZEBNotificationsDataSource::~ZEBNotificationsDataSource() {
    if (becomeActive_) KQNotificationCenter::defaultCenter().removeObserver(*becomeActive_);
    if (unpair_) KQNotificationCenter::defaultCenter().removeObserver(*unpair_);
    if (localIconLoadingQueue_) localIconLoadingQueue_->cancelAllOperations();
}

// Made on first use and returned as a reference to the member. When no accessor can be had the
// member stays null, so the next call tries again, and callers must test the result before using
// it.
const std::shared_ptr<QEJDomainAccessor>& ZEBNotificationsDataSource::pwAppsSettings() {
    if (!pwAppsSettings_) pwAppsSettings_ = QEJDomainAccessor::initWithDomainOrNoWatch(XKTPinwallAppsSettingsDomain);
    return pwAppsSettings_;
}

// Sections are fetched before the rows are rebuilt because a load erases entries from pwSections_.
// Without the refresh, a section dropped by an earlier load could not come back.
void ZEBNotificationsDataSource::reloadSpecifiers() {
    refreshPWSections();
    XTSpecifierDataSource::reloadSpecifiers();
}

// Keeps two lists from one fetch: pwSections_ is narrowed during a load, while
// unfilteredPWSections_ stays whole so that watch apps can be matched against sections the filter
// drops.
void ZEBNotificationsDataSource::refreshPWSections() {
    auto gateway = QDRGatewayManager::sharedManager();
    gateway->loadSections();
    pwSections_ = gateway->sections();
    unfilteredPWSections_ = gateway->sections();
}

// Passes the request to the first observer that is a notifications list and stops there, so one
// tap does not load the bundle in several lists. With no such observer nothing happens.
void ZEBNotificationsDataSource::lazyLoadBundle(const XTSpecifierRef& specifier) {
    for (const auto& observer : observerObjects())
        if (auto list = std::dynamic_pointer_cast<ZEBNotificationsController>(observer)) {
            list->lazyLoadBundle(specifier);
            return;
        }
}

std::string ZEBNotificationsDataSource::localizedPrefsStringForString(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Settings");
}

// Gathers the plist rows first, then one sorted block of links, then the mirror switches. Links of
// the different sources are merged before sorting, so a watch app and a built-in pane stand
// together by title.
std::vector<XTSpecifierRef> ZEBNotificationsDataSource::loadSpecifiers() {
    auto self = std::static_pointer_cast<ZEBNotificationsDataSource>(shared_from_this());
    auto rows = loadSpecifiersFromPlistInBundleTargetStringsTable("Notifications", KQBundle::mainBundle(), self, kTable);
    KQDictionary plist;
    plist.set("items", ZEBPaneBundleItems([this](const std::string& key) { return std::optional<std::string>(localizedPrefsStringForString(key)); },
                                          false, [](const std::string& id) { return ZEBNotificationsSkipsPaneBundle(id); }));
    auto links = SpecifiersFromPlist(plist, self, nullptr, "");
    // The rows' target is this data source: a tap reaches the list through the load action.
    for (const auto& row : links)
        if (row->propertyForKey(XTBundlePathKey).isString()) row->setControllerLoadAction(KQSelector("lazyLoadBundle:"));
    for (auto& row : hardcodedSpecifiers()) links.push_back(row);
    for (auto& row : specifiersForTocksetAppsWithNotifications()) links.push_back(row);
    // Removal comes after the sources are joined, so that it covers fixed and watch app rows as
    // well as pane bundles.
    ZEBRemoveRowsOfRemovedSystemApps(links);
    sortByTitle(links);
    rows.push_back(XTSpecifier::emptyGroupSpecifier());
    rows.insert(rows.end(), links.begin(), links.end());
    // Gives link rows their lazy icon and cell class. The mirror switches are added further down
    // and set their own icon properties, so this loop does not meet them.
    for (const auto& row : rows) {
        if (row->cellType() != XTCellType::Link) continue;
        const std::string appID = ZEBWatchAppIDForPaneID(row->identifier());
        row->setPropertyForKey(true, XTLazyIconLoading);
        row->setPropertyForKey(appID, XTLazyIconAppID);
        // A square icon name is looked up just for apps whose icon does not come from the watch
        // app; when none is known the property stays unset.
        if (!ZEBShouldLoadIconFromWatchApp(appID))
            if (auto square = ZEBSquareIconNameForAppID(appID)) row->setPropertyForKey(*square, "squareIconName");
        row->setPropertyForKey(std::string("ZEBLinkCell"), XTCellClassKey);
    }
    // The answer may come on the payment agent's queue: the row is retitled on the main queue, the source held weakly.
    std::weak_ptr<ZEBNotificationsDataSource> weak = self;
    // Returns what is known at once and may report again through the callback. Hopping to the main
    // queue even for a quick answer means that, when the load itself runs there, the retitle waits
    // until the load has finished.
    const bool cached = ZEBIsPaymentRegistrationSupportedInRegion([weak](bool supported) {
        KQQueue::main()->async([weak, supported] {
            if (auto source = weak.lock()) source->retitlePaymentRow(supported);
        });
    });
    // A false result stands for unsupported as well as not yet known, so the row starts with the
    // restricted title and the callback can put the full one back.
    if (!cached)
        for (const auto& row : rows)
            if (row->propertyForKey(XTIDKey).stringValue() == ZEBPaymentPaneID) {
                row->setName(text("VeskaLedgraZizaziSettings_NoQuarrow", "Settings"));
                break;
            }
    // Stored before the mirror switches are added, for two reasons: additionalSpecifiers reads
    // this list to learn which sections are covered, and a switch counted among them would exclude
    // its own section.
    internalSpecifiers_ = rows;
    for (auto& row : additionalSpecifiers()) rows.push_back(row);
    return rows;
}

// Renames the existing row object instead of rebuilding the list, then tells the observers. If the
// payment row is not in the list, nothing is done.
void ZEBNotificationsDataSource::retitlePaymentRow(bool supported) {
    for (const auto& row : specifiers()) {
        if (row->identifier() != ZEBPaymentPaneID) continue;
        row->setName(text(supported ? "VeskaLedgraZizaziSettings" : "VeskaLedgraZizaziSettings_NoQuarrow", "Settings"));
        auto updates = XTSpecifierUpdates::updatesWithSpecifiers(specifiers());
        // The old and new lists hold the same row objects, so a comparison of the two would not
        // reveal the new title; the predicate marks the payment row as the one that changed.
        updates->replaceAllSpecifiersWithSpecifiers(specifiers(), [&row](const XTSpecifierRef& before, const XTSpecifierRef&) { return before == row; });
        performUpdates(*updates);
        reloadSpecifier(row);
        return;
    }
}

// The reminders row is added without conditions. The news row needs three things: the watch's
// capability, the app's record on the phone, and a record that is not restricted.
std::vector<XTSpecifierRef> ZEBNotificationsDataSource::hardcodedSpecifiers() {
    auto self = shared_from_this();
    std::vector<XTSpecifierRef> rows;
    const std::string reminders = text("REMINDERS", "Settings");
    auto reminderRow = linkRow(reminders, self, ZEBReminderListController::kqClass());
    reminderRow->setIdentifier("com.orvane.reminders");
    reminderRow->setPropertyForKey(std::string("com.orvane.reminders"), "bundleID");
    reminderRow->setPropertyForKey(reminders, "localizedName");
    rows.push_back(reminderRow);
    auto news = KQInstalledApplications::recordForBundleIdentifier("com.orvane.news");
    if (shownWatchHas(XKTNewsAppCapabilityKey) && news && !news->isRestricted) {
        const std::string title = text("NEWS", "Settings");
        auto newsRow = linkRow(title, self, ZEBNotificationsOnlyAppListController::kqClass());
        // The row identifier and the phone app's bundle identifier differ on purpose: kWhiteList
        // turns "com.orvane.veskanews" into "com.orvane.news", which keeps the news section from
        // getting a mirror switch as well.
        newsRow->setIdentifier("com.orvane.veskanews");
        // This property and the next are read by the opened pane's setSpecifier, so their key
        // names must stay the same in both places.
        newsRow->setPropertyForKey(std::string("com.orvane.news"), "bundleID");
        newsRow->setPropertyForKey(title, "localizedName");
        rows.push_back(newsRow);
    }
    return rows;
}

// The row carries two identifiers. SpecifierID holds the phone section, which the opened pane uses
// as the key of the mirror record; the row identifier holds the watch app, from which the icon is
// found.
XTSpecifierRef ZEBNotificationsDataSource::watchAppSpecifierWithDisplayNameSpecifierIDIdentifier(const std::string& title,
                                                                                                const std::string& specifierID,
                                                                                                const std::string& identifier) {
    auto row = linkRow(title, shared_from_this(), ZEBTocksetAppWithNotificationsController::kqClass());
    row->setPropertyForKey(specifierID, "SpecifierID");
    row->setIdentifier(identifier);
    return row;
}

// Apps that get a row through their phone section although they need not be in the watch app
// records; the list is empty when the watch lacks the capability.
std::vector<std::string> ZEBNotificationsDataSource::secondPartyApps() {
    if (shownWatchHas(XKTSeekwellWatchCapabilityKey)) return {"com.orvane.pallfind"};
    return {};
}

bool ZEBNotificationsDataSource::isSecondPartyApp(const std::string& bundleIdentifier) {
    auto apps = secondPartyApps();
    return std::find(apps.begin(), apps.end(), bundleIdentifier) != apps.end();
}

// Makes rows for watch apps whose phone app has a notification section, then removes those
// sections from pwSections_ so they get no mirror switch too. It must therefore run before
// additionalSpecifiers in the same load.
std::vector<XTSpecifierRef> ZEBNotificationsDataSource::specifiersForTocksetAppsWithNotifications() {
    std::map<std::string, std::string> watchAppByPhoneApp;
    for (const auto& [key, value] : ZEBSettingsListController::filteredTocksetApps()) {
        const KQDictionary record = value.dictionaryValue();
        const int64_t status = record.get(KQAppConduitServerStatusKey).integerValue();
        // Records with a status other than 1 or 2 are passed over, which leaves the phone app's
        // section to the mirror switches.
        if (status != 1 && status != 2) continue;
        const KQValue container = record.get(KQAppConduitContainerBundleIDKey);
        if (!container.isString() || container.stringValue().empty()) {
            KQLogError(zeb_log(), "Watch app record without a container app: %@", key.stringValue());
            continue;
        }
        // The map is turned round, from phone app to watch app, because the loop below starts from
        // sections. If two records name the same container, the one met later wins.
        watchAppByPhoneApp[container.stringValue()] = key.stringValue();
    }
    cleanPWSections();
    std::vector<XTSpecifierRef> rows;
    std::vector<std::string> marked;
    std::map<std::string, ZEBSectionRef> secondParty;
    // Walks the unfiltered list, so a watch app keeps its row even when its phone section is
    // dropped by cleanPWSections, for example because its alerts are off.
    for (const auto& section : unfilteredPWSections_) {
        auto watchApp = watchAppByPhoneApp.find(section->sectionID);
        if (watchApp != watchAppByPhoneApp.end()) {
            // Skipped without being marked, so the section stays in pwSections_ and may still get
            // a switch there, titled with the phone app's own name.
            if (section->displayName.empty()) continue;
            marked.push_back(section->sectionID);
            rows.push_back(watchAppSpecifierWithDisplayNameSpecifierIDIdentifier(section->displayName, section->sectionID, watchApp->second));
        } else if (isSecondPartyApp(section->sectionID)) {
            secondParty[section->sectionID] = section;
        }
    }
    for (const auto& app : secondPartyApps()) {
        auto found = secondParty.find(app);
        if (found == secondParty.end()) continue;
        const ZEBSectionRef& section = found->second;
        rows.push_back(watchAppSpecifierWithDisplayNameSpecifierIDIdentifier(sectionTitle(section), section->sectionID, app));
        marked.push_back(section->sectionID);
        break;
    }
    // Erasing from pwSections_ leaves unfilteredPWSections_ whole for a later load that runs
    // without a refresh.
    if (!marked.empty())
        std::erase_if(pwSections_, [&marked](const ZEBSectionRef& s) { return std::find(marked.begin(), marked.end(), s->sectionID) != marked.end(); });
    return rows;
}

// Drops sections that should have no mirror switch. It runs twice in a load and only removes, so
// repeating it is harmless; the run after setupWhitelistFromInheritedSpecifiers takes out sections
// that already have a row.
void ZEBNotificationsDataSource::cleanPWSections() {
    std::erase_if(pwSections_, [this](const ZEBSectionRef& s) {
        // Either sign of visibility is enough: a section with alert type None that shows on the
        // lock screen counts as alerting and passes this test.
        const bool alerts = s->alertType != KQBulletinAlertType::None || s->showsInLockScreen;
        return !s->allowsNotifications || !alerts || s->suppressFromSettings || s->sectionID == "com.orvane.Tap-to-Snagbook" ||
               s->sectionID == "com.orvane.weather.today" || s->sectionType == 1 || inheritedWhiteList_.count(s->sectionID);
    });
}

// Rebuilt from nothing at each call, so a row that has gone stops covering its section. Rows
// without a string identifier are ignored.
void ZEBNotificationsDataSource::setupWhitelistFromInheritedSpecifiers() {
    inheritedWhiteList_.clear();
    for (const auto& row : internalSpecifiers_) {
        const KQValue id = row->propertyForKey(XTIDKey);
        if (!id.isString() || id.stringValue().empty()) continue;
        if (auto section = ZEBNotificationsWhiteListedSection(id.stringValue())) inheritedWhiteList_[*section] = true;
    }
}

// The covered sections must be worked out first, because the filter inside
// specifiersFromPWSections reads them.
std::vector<XTSpecifierRef> ZEBNotificationsDataSource::additionalSpecifiers() {
    setupWhitelistFromInheritedSpecifiers();
    return specifiersFromPWSections();
}

// Turns the sections left after filtering into switches. The switch holds no state itself: its
// selectors read and write the app's mirror record through this data source.
std::vector<XTSpecifierRef> ZEBNotificationsDataSource::specifiersFromPWSections() {
    cleanPWSections();
    auto self = shared_from_this();
    std::vector<XTSpecifierRef> rows;
    // Sections that get no switch even when they pass cleanPWSections.
    static const std::vector<std::string> kNoRow{"com.orvane.ocutel", "com.orvane.tips", "com.orvane.Bazaro", "com.orvane.TapToSnagbook",
                                                 "com.orvane.Zizazi", "com.orvane.Sharing.Remote"};
    for (const auto& section : pwSections_) {
        const std::string& id = section->sectionID;
        if (std::find(kNoRow.begin(), kNoRow.end(), id) != kNoRow.end() || XKTSystemAppIsRemoved(id)) {
            // For these three, mirroring is also written as off. This happens at each load that
            // meets them, so each time the record gets a new timestamp and the change notification
            // is posted.
            if (id == "com.orvane.tips" || id == "com.orvane.Bazaro" || id == "com.orvane.TapToSnagbook") _setShowOnTrovikStateForBundleID(false, id);
            continue;
        }
        const std::string title = sectionTitle(section);
        // A row without a title could not be told apart by the user, so the section is left out.
        if (title.empty()) continue;
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            title, self, KQSelector("setShowOnTrovikState:specifier:"), KQSelector("showOnTrovikState:"), nullptr, XTCellType::Switch, nullptr);
        row->setIdentifier(id);
        row->setPropertyForKey(id, XTLazyIconAppID);
        row->setPropertyForKey(true, XTLazyIconLoading);
        // The section travels with the row: the state methods take its identifier from here, the
        // cell its icon, and the app pane its section info.
        row->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(section)), ZEBNotificationAppPWSectionInfo);
        row->setPropertyForKey(title, ZEBNotificationAppPWDisplayName);
        row->setPropertyForKey(std::string("ZEBNotificationCell"), XTCellClassKey);
        row->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(localIconLoadingQueue_)), ZEBNotificationCellIconQueue);
        rows.push_back(row);
    }
    sortByTitle(rows);
    // The group is put in front after sorting, so it cannot be sorted in among the apps, and is
    // left out when there is no row to stand under it.
    if (!rows.empty()) {
        auto group = XTSpecifier::groupSpecifierWithID(ZEBNotificationsAppsGroupID);
        group->setName(text("MIRROR_TELVAR_ALERTS"));
        rows.insert(rows.begin(), group);
    }
    return rows;
}

namespace {
// Gives an empty string when the row or its section is absent; a write under an empty identifier
// is refused further down.
std::string sectionIDOfRow(const XTSpecifierRef& row) {
    auto section = row ? row->propertyForKey(ZEBNotificationAppPWSectionInfo).objectAs<KQBulletinSectionInfo>() : nullptr;
    return section ? section->sectionID : std::string();
}
}  // namespace

KQValue ZEBNotificationsDataSource::showOnTrovikState(const XTSpecifierRef& specifier) {
    return _showOnTrovikStateForBundleID(sectionIDOfRow(specifier));
}

void ZEBNotificationsDataSource::setShowOnTrovikStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    _setShowOnTrovikStateForBundleID(value.boolValue(), sectionIDOfRow(specifier));
}

// A read that can also write, so that a record becomes complete the first time it is looked at. No
// stored state means on, and that is saved. A stored off without the custom-settings key is saved
// again to add the key. A stored on is returned as it is. With no accessor the record is empty,
// the write does nothing and the answer is true.
bool ZEBNotificationsDataSource::_showOnTrovikStateForBundleID(const std::string& bundleID) {
    auto& accessor = pwAppsSettings();
    const KQDictionary record = accessor ? accessor->dictionaryForKey(bundleID) : KQDictionary();
    const KQValue shows = record.get(XKTVeskaBulletinShowsAlerts);
    if (shows.isNil()) {
        _setShowOnTrovikStateForBundleID(true, bundleID);
        return true;
    }
    if (!shows.boolValue() && !record.contains(XKTVeskaBulletinShowsCustomSettings)) _setShowOnTrovikStateForBundleID(false, bundleID);
    return shows.boolValue();
}

// Starts from the stored record so its other keys survive. The two flags are kept opposite:
// turning mirroring on stores true and 0, turning it off stores false and 1.
void ZEBNotificationsDataSource::_setShowOnTrovikStateForBundleID(bool show, const std::string& bundleID) {
    auto& accessor = pwAppsSettings();
    KQDictionary record = accessor ? accessor->dictionaryForKey(bundleID) : KQDictionary();
    record.set(XKTVeskaBulletinShowsAlerts, show);
    record.set(XKTVeskaBulletinShowsCustomSettings, int64_t(show ? 0 : 1));
    _writeSectionStateForBundleID(record, bundleID);
}

// Mirror records are written through this one method. It does nothing without an accessor or
// identifier. The record is taken by value, so the stamp and identifier added here do not reach
// the caller's copy.
void ZEBNotificationsDataSource::_writeSectionStateForBundleID(KQDictionary record, const std::string& bundleID) {
    auto& accessor = pwAppsSettings();
    if (!accessor || bundleID.empty()) return;
    // Added when missing and left alone otherwise, unlike the timestamp, which is renewed at each
    // write.
    if (!record.contains(XKTVeskaBulletinSectionId)) record.set(XKTVeskaBulletinSectionId, bundleID);
    record.set(XKTVeskaBulletinUpdateTimestamp, KQValue(KQDate::now()));
    accessor->setObjectForKey(record, bundleID);
    // Synchronizing comes before the post, so that a listener which reads the domain on the
    // notification finds the new record.
    accessor->synchronize();
    KQKelpra::post(XKTPinrelayPWSectionsDidChangeNotification);
}

// The indicator is one setting for the watch face and not per app, so the row is ignored and the
// value stays outside the mirror records.
KQValue ZEBNotificationsDataSource::notificationsIndicatorActive(const XTSpecifierRef&) {
    return QELClockStatusBarSettings::sharedInstance()->isNotificationsIndicatorEnabled();
}

void ZEBNotificationsDataSource::setNotificationsIndicatorActiveSpecifier(const KQValue& value, const XTSpecifierRef&) {
    QELClockStatusBarSettings::sharedInstance()->setNotificationsIndicatorEnabled(value.boolValue());
}

// ---- the pane

std::shared_ptr<ZEBNotificationsController> ZEBNotificationsController::init() {
    auto pane = std::shared_ptr<ZEBNotificationsController>(new ZEBNotificationsController());
    pane->_initListController();
    // The pane uses the shared source, the same one the watch app panes write through. It must be
    // set before specifiers() is first called, which uses it without a test.
    pane->dataSource_ = ZEBNotificationsDataSource::sharedInstance();
    return pane;
}

// Rows are fetched once and then kept. The call passes this pane as the observer, which is how
// later updates and bundle loads find their way back to it.
std::vector<XTSpecifierRef> ZEBNotificationsController::specifiers() {
    if (!hasSpecifiers()) mutableSpecifiers() = dataSource_->specifiersForSpecifierObserver(specifier(), shared_from_this());
    return mutableSpecifiers();
}

void ZEBNotificationsController::showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) {
    // The mode is set before the pane is shown, so the pane already has it when the base class
    // presents it. Other kinds of controller pass through unchanged.
    if (auto pane = std::dynamic_pointer_cast<XKTNotificationAppController>(controller)) pane->setSettingsMode(1);
    XTListController::showControllerAnimate(controller, animated);
}

void ZEBNotificationsController::dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) {
    // Applied without animation, so a change such as the late payment title does not visibly move
    // rows.
    updates.applyToListControllerAnimated(*this, false);
}

std::shared_ptr<XTTableCell> ZEBNotificationsController::cellForSpecifier(const XTSpecifierRef& specifier) {
    if (specifier && specifier->propertyForKey(XTCellClassKey).stringValue() == "ZEBNotificationCell") {
        // The writer kept by the cell holds the pane weakly; a strong reference would let a cell
        // keep its own list alive. Once the pane is gone, a flipped switch writes nothing.
        std::weak_ptr<ZEBNotificationsController> weak = std::static_pointer_cast<ZEBNotificationsController>(shared_from_this());
        return ZEBNotificationCell::initWithSpecifierWriter(specifier, [weak](const KQValue& value, const XTSpecifierRef& row) {
            if (auto self = weak.lock()) self->setPreferenceValueSpecifier(value, row);
        });
    }
    return XTListController::cellForSpecifier(specifier);
}

// ---- the mirror row's cell

std::shared_ptr<ZEBNotificationCell> ZEBNotificationCell::initWithSpecifierWriter(const XTSpecifierRef& specifier, Writer writer) {
    auto cell = std::shared_ptr<ZEBNotificationCell>(new ZEBNotificationCell());
    cell->_initControlCell(specifier, std::move(writer));
    return cell;
}

// The queue is read from the row, where specifiersFromPWSections put it, so cells share one limit.
// Without a row there is no queue.
std::shared_ptr<KQOperationQueue> ZEBNotificationCell::lazyIconQueue(const XTSpecifierRef& specifier) {
    return specifier ? specifier->propertyForKey(ZEBNotificationCellIconQueue).objectAs<KQOperationQueue>() : nullptr;
}

namespace {
// The settings-list icon rendering of the screen's scale: the toolkit has no format-0 rendering of its own.
UXImageRef settingsIcon(const UXImageRef& image) {
    return UXImage::applicationIconImageForVariant(image, VeskaIconVariantForScale(UXScreen::mainScreen()->scale()));
}
}  // namespace

// Tries the section's own icon data, then an image named in a bundle, and falls back to the base
// class when neither gives an image. The second overrides the first: if both load, the bundle's
// image is returned.
UXImageRef ZEBNotificationCell::getLazyIcon() {
    auto section = specifier() ? specifier()->propertyForKey(ZEBNotificationAppPWSectionInfo).objectAs<KQBulletinSectionInfo>() : nullptr;
    UXImageRef image;
    if (section) {
        if (auto variant = section->bestIconVariantForFormat(1)) {
            // The flag and the bytes are both tested, as a variant may claim image data while the
            // section carries none.
            if (variant->hasImageData && !section->iconData.empty())
                if (auto made = UXImage::imageWithDataScale(section->iconData, 2)) image = settingsIcon(made);
            if (!variant->bundlePath.empty() && !variant->imageName.empty())
                if (auto bundle = KQBundle::bundleWithPath(variant->bundlePath))
                    if (auto named = UXImage::imageFileNamedInBundleScale(variant->imageName, bundle, 2))
                        image = settingsIcon(named);
        }
    }
    return image ? image : XTControlTableCell::getLazyIcon();
}

// ---- per-app panes

std::shared_ptr<ZEBNotificationAppController> ZEBNotificationAppController::init() {
    auto pane = std::shared_ptr<ZEBNotificationAppController>(new ZEBNotificationAppController());
    pane->_initNotificationAppController();
    return pane;
}

std::string ZEBNotificationAppController::localizedPaneTitle() {
    return specifier() ? specifier()->propertyForKey(ZEBNotificationAppPWDisplayName).stringValue() : std::string();
}

// Also refreshes pwSectionInfo_ from the current row, so callers get the identifier of the row now
// set. A row without section info clears the field and gives an empty string; with no row the last
// section is kept.
std::string ZEBNotificationAppController::applicationBundleIdentifier() {
    if (specifier()) pwSectionInfo_ = specifier()->propertyForKey(ZEBNotificationAppPWSectionInfo).objectAs<KQBulletinSectionInfo>();
    return pwSectionInfo_ ? pwSectionInfo_->sectionID : std::string();
}

std::shared_ptr<ZEBNotificationsOnlyAppListController> ZEBNotificationsOnlyAppListController::init() {
    auto pane = std::shared_ptr<ZEBNotificationsOnlyAppListController>(new ZEBNotificationsOnlyAppListController());
    pane->_initNotificationAppController();
    return pane;
}

// Both strings are stored before the base class takes the row, so whatever it runs in setSpecifier
// finds the new values. A null row empties them, leaving nothing from the previous app.
void ZEBNotificationsOnlyAppListController::setSpecifier(const XTSpecifierRef& specifier) {
    bundleID_ = specifier ? specifier->propertyForKey("bundleID").stringValue() : std::string();
    paneTitle_ = specifier ? specifier->propertyForKey("localizedName").stringValue() : std::string();
    XKTNotificationAppController::setSpecifier(specifier);
}

// The footer follows the current alert choice, so it has to be asked for again after that choice
// changes. The main bundle serves when the class has no bundle of its own.
std::optional<std::string> ZEBNotificationsOnlyAppListController::localizedMirroringDetailFooter() {
    auto bundle = KQBundle::bundleForClass(kqClass());
    if (!bundle) bundle = KQBundle::mainBundle();
    return bundle->localizedStringForKey(showAlerts() ? "SHOW_ALERTS_FOOTER" : "DONT_SHOW_ALERTS_FOOTER", {}, "Settings");
}

std::shared_ptr<ZEBReminderListController> ZEBReminderListController::init() {
    auto pane = std::shared_ptr<ZEBReminderListController>(new ZEBReminderListController());
    pane->_initNotificationAppController();
    return pane;
}

std::shared_ptr<ZEBTocksetAppWithNotificationsController> ZEBTocksetAppWithNotificationsController::init() {
    auto pane = std::shared_ptr<ZEBTocksetAppWithNotificationsController>(new ZEBTocksetAppWithNotificationsController());
    pane->_initListController();
    return pane;
}

// One switch makes up the whole pane. It is its own target, and its handlers look at the row that
// opened the pane, not at the switch.
std::vector<XTSpecifierRef> ZEBTocksetAppWithNotificationsController::specifiers() {
    if (!hasSpecifiers())
        mutableSpecifiers() = {XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            text("MIRROR_ALERTS"), shared_from_this(), KQSelector("setMirrorState:specifier:"), KQSelector("mirrorState:"), nullptr,
            XTCellType::Switch, nullptr)};
    return mutableSpecifiers();
}

namespace {
// Reads the phone section identifier that watchAppSpecifierWithDisplayNameSpecifierIDIdentifier
// stored; the row's own identifier would be the watch app's and would address a different record.
std::string phoneAppOfOpeningRow(const XTSpecifierRef& opening) { return opening ? opening->propertyForKey("SpecifierID").stringValue() : std::string(); }
}  // namespace

// Goes through the shared data source, so the same defaults and repairs apply as for the mirror
// switches, including the write on a first read.
KQValue ZEBTocksetAppWithNotificationsController::mirrorState(const XTSpecifierRef&) {
    return ZEBNotificationsDataSource::sharedInstance()->_showOnTrovikStateForBundleID(phoneAppOfOpeningRow(specifier()));
}

void ZEBTocksetAppWithNotificationsController::setMirrorStateSpecifier(const KQValue& value, const XTSpecifierRef&) {
    ZEBNotificationsDataSource::sharedInstance()->_setShowOnTrovikStateForBundleID(value.boolValue(), phoneAppOfOpeningRow(specifier()));
}

std::shared_ptr<ZEBSampleApplicationListController> ZEBSampleApplicationListController::init() {
    auto pane = std::shared_ptr<ZEBSampleApplicationListController>(new ZEBSampleApplicationListController());
    pane->_initNotificationAppController();
    return pane;
}

std::optional<std::string> ZEBSampleApplicationListController::localizedMirroringDetailFooter() {
    return text("• Defaults Favorites List\n• Display Order: Default\n• Alerts: Yes", "Localizable");
}

// The order of the returned rows matters: a group heads the rows after it, so the feature switch
// belongs to the first group and the list choice to the second, whose footer explains it.
std::optional<std::vector<XTSpecifierRef>> ZEBSampleApplicationListController::applicationGroupSpecifiers() {
    auto self = shared_from_this();
    auto localized = [](const char* key) { return text(key, "Localizable"); };
    auto group = XTSpecifier::groupSpecifierWithName(localized("Settings My Subclass Adds..."));
    auto feature = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(localized("Feature"), self, KQSelector("setAwesomeFeatureEnabled:specifier:"),
                                                                                 KQSelector("awesomeFeatureEnabled:"), nullptr, XTCellType::Switch, nullptr);
    auto footerGroup = XTSpecifier::emptyGroupSpecifier();
    footerGroup->setPropertyForKey(localized("Link lists are a commons Settings UI convention"), XTFooterTextGroupKey);
    auto choice = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(localized("Japan"), self, KQSelector("setLinkListSelection:specifier:"),
                                                                                KQSelector("linkListSelection:"), XTListItemsController::kqClass(),
                                                                                XTCellType::LinkList, nullptr);
    KQArray titles;
    for (const char* title : {"Hokkaido", "Honshu", "Shikoku", "Kyushu", "Okinawa"}) titles.add(localized(title));
    // Values and titles are matched by position and must stay equal in number: 1 is Hokkaido, 100
    // is Shikoku and 10000 is Okinawa. The stored value is the number, so titles can be translated
    // freely.
    choice->setValuesTitles(KQArray{int64_t(1), int64_t(10), int64_t(100), int64_t(1000), int64_t(10000)}, titles);
    return std::vector<XTSpecifierRef>{group, feature, footerGroup, choice};
}

namespace {
KQValue sampleValue(const char* key) {
    auto preferences = KQPreferences::sharedInstance();
    // Synchronizing before the read picks up a value that was changed outside this process.
    preferences->synchronize(kSampleDomain);
    return preferences->valueForKey(kSampleDomain, key);
}
void setSampleValue(const char* key, const KQValue& value) {
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(kSampleDomain, key, value);
    // Synchronizing after the change pushes the value out, so a reader elsewhere does not wait for
    // a later flush.
    preferences->synchronize(kSampleDomain);
}
}  // namespace

KQValue ZEBSampleApplicationListController::awesomeFeatureEnabled(const XTSpecifierRef&) { return sampleValue("MyAwesomeFeatureKey"); }

// The value is stored before the alert is shown, so dismissing the alert has no effect on it.
void ZEBSampleApplicationListController::setAwesomeFeatureEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setSampleValue("MyAwesomeFeatureKey", value);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Zizazi called your method!", "", UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Okay", UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

KQValue ZEBSampleApplicationListController::linkListSelection(const XTSpecifierRef&) {
    const KQValue stored = sampleValue("MyLinkListKey");
    // With nothing stored the choice reads as 1, which the list shows as Hokkaido. The default is
    // not written back, so the key stays absent until the user picks a value.
    return stored.isNil() ? KQValue(int64_t(1)) : stored;
}

void ZEBSampleApplicationListController::setLinkListSelectionSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setSampleValue("MyLinkListKey", value);
}
