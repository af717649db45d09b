/*
 * Collects the apps that can be put in the watch's dock and hands them over as a map from bundle
 * ID to app record. One provider filters the watch app registry through a fixed table that also
 * gives the name keys; the other asks for the installed watch apps and borrows the name of the
 * phone app that contains each. A change notification does not carry new data: it only tells the
 * delegate, which is expected to load again. Both providers answer a failed fetch with an empty
 * map, so a caller waiting for both still gets its count.
 */
#include "ZMKApp.h"

#include <strings.h>

#include <unordered_map>

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/notify/KQKelpraCenter.h"

KQ_REGISTER_CLASS(ZMKApp)
KQ_REGISTER_CLASS(ZMKVeskaAppRegistryAppDataProvider)
KQ_REGISTER_CLASS(ZMKTocksetAppDataProvider)

namespace {

// strcasecmp promises only the sign of its result, not its size, so the value is brought to -1, 0
// or 1 here.
int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// The values are keys into the pane's string table, not text to show. The table also decides which
// registry apps are offered at all: a built-in app without an entry is left out. It is built on
// first use and deliberately not freed, so the returned reference stays valid until the process
// ends.
const std::unordered_map<std::string, std::string>& builtInNames() {
    static const auto* table = new std::unordered_map<std::string, std::string>{
        {"com.orvane.ActivityMonitorApp", "ACTIVITY_MONITOR_APP_NAME"},
        {"com.orvane.CalmBreath", "CALM_BREATH_APP_NAME"},
        {"com.orvane.HeartRate", "HEART_RATE_APP_NAME"},
        {"com.orvane.Chatpost", "MESSAGES_APP_NAME"},
        {"com.orvane.VeskaAlarm", "ALARM_APP_NAME"},
        {"com.orvane.VeskaCalendar", "CALENDAR_APP_NAME"},
        {"com.orvane.VeskaCamera", "CAMERA_APP_NAME"},
        {"com.orvane.VeskaHome", "HOME_APP_NAME"},
        {"com.orvane.VeskaMail", "MAIL_APP_NAME"},
        {"com.orvane.VeskaMaps", "MAPS_APP_NAME"},
        {"com.orvane.VeskaMusic", "MUSIC_APP_NAME"},
        {"com.orvane.VeskaNowPlaying", "NOW_PLAYING_APP_NAME"},
        {"com.orvane.VeskaLedgra", "LEDGRA_APP_NAME"},
        {"com.orvane.VeskaPhone", "PHONE_APP_NAME"},
        {"com.orvane.VeskaPhotos", "PHOTOS_APP_NAME"},
        {"com.orvane.VeskaReminders", "REMINDERS_APP_NAME"},
        {"com.orvane.VeskaRemote", "REMOTE_APP_NAME"},
        {"com.orvane.VeskaSettings", "SETTINGS_APP_NAME"},
        {"com.orvane.VeskaStopwatch", "STOPWATCH_APP_NAME"},
        {"com.orvane.VeskaWorldClock", "WORLD_CLOCK_APP_NAME"},
        {"com.orvane.ExertionApp", "EXERTION_APP_NAME"},
        {"com.orvane.vyrmnet.pals1", "SEEKWELL_PALS_APP_NAME"},
        {"com.orvane.private.VeskaTimer", "TIMER_APP_NAME"},
        {"com.orvane.stocks.watchapp", "STOCKS_APP_NAME"},
        {"com.orvane.TapToSnagbook.tocksetapp", "TAP_TO_SNAGBOOK_APP_NAME"},
        {"com.orvane.weather.watchapp", "WEATHER_APP_NAME"},
        {"com.orvane.podcasts", "PODCASTS_APP_NAME"},
        {"com.orvane.VeskaRadio", "RADIO_APP_NAME"},
        {"com.orvane.veskanews", "NEWS_APP_NAME"},
        {"com.orvane.cuplink", "WALKIE_TALKIE_APP_NAME"},
        {"com.orvane.VeskaHeartRhythm", "ECG_APP_NAME"},
    };
    return *table;
}

}  // namespace

// The bundle is found through one of the pane's own classes, so the text comes from the pane and
// not from the program that hosts it.
std::string ZMKLocalized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(ZMKApp::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "DockPaneSettings") : std::string();
}

std::shared_ptr<ZMKApp> ZMKApp::appWithBundleIDNameIcon(std::string bundleID, std::string name, UXImageRef icon) {
    auto app = std::shared_ptr<ZMKApp>(new ZMKApp());
    app->bundleID_ = std::move(bundleID);
    app->name_ = std::move(name);
    app->icon_ = std::move(icon);
    return app;
}

// The identifier counts only when the names compare equal. Two apps both named "Mail", with IDs
// "com.a" and "com.B", give -1, since a sorts before b when case is ignored. The dock page sorts
// and inserts its unused apps by this order.
int ZMKApp::compare(const ZMKApp& other) const {
    // The name is read, so it sorts in the user's language; the identifier is a key.
    if (int byName = KQLocalizedCaseInsensitiveCompare(name_, other.name_)) return byName;
    return sign(::strcasecmp(bundleID_.c_str(), other.bundleID_.c_str()));
}

// The observer was added with this object as its key, so the same pointer removes it.
ZMKAppDataProvider::~ZMKAppDataProvider() { KQKelpraCenter::sharedCenter().removeEveryObserver(this); }

void ZMKAppDataProvider::observeChanges(const std::string& notification) {
    // The handler holds the provider weakly; a strong reference would keep it alive from inside
    // the center, and the destructor that removes the observer would not run. shared_from_this
    // needs an owning shared_ptr, which is why init calls this and the constructor does not.
    std::weak_ptr<ZMKAppDataProvider> weak = std::static_pointer_cast<ZMKAppDataProvider>(shared_from_this());
    KQKelpraCenter::sharedCenter().addObserver(this, notification, [weak](const std::string&) {
        if (auto self = weak.lock()) self->_appsDidChange();
    });
}

void ZMKAppDataProvider::_appsDidChange() {
    if (auto d = delegate()) d->dataProviderDidChange(*this);
}

std::shared_ptr<ZMKVeskaAppRegistryAppDataProvider> ZMKVeskaAppRegistryAppDataProvider::init() {
    auto provider = std::shared_ptr<ZMKVeskaAppRegistryAppDataProvider>(new ZMKVeskaAppRegistryAppDataProvider());
    // Set before observing starts, because a change can lead the delegate to load, and loading
    // uses the workspace.
    provider->workspace_ = QIWApplicationWorkspace::init();
    provider->observeChanges(QIWApplicationsChangedNotification);
    return provider;
}

std::optional<std::string> ZMKVeskaAppRegistryAppDataProvider::_nameForWatchBundleID(const std::string& bundleID) {
    auto found = builtInNames().find(bundleID);
    if (found == builtInNames().end()) return std::nullopt;
    return found->second;
}

std::string ZMKVeskaAppRegistryAppDataProvider::_localizedNameForWatchBundleID(const std::string& bundleID) {
    auto key = _nameForWatchBundleID(bundleID);
    return key ? ZMKLocalized(*key) : std::string();
}

// An app must be in the name table and not restricted; on top of that it must be visible or carry
// the tag. A hidden app with the tag passes, a hidden one without it does not, and a restricted
// one fails even with the tag.
bool ZMKVeskaAppRegistryAppDataProvider::_isAppEligibleForInclusion(const QIWApplication& application) {
    if (!_nameForWatchBundleID(application.applicationIdentifier())) return false;
    bool tagged = application.hasAppTag("showInDockSettings");
    return (!application.isHidden() || tagged) && !application.appState()->isRestricted();
}

void ZMKVeskaAppRegistryAppDataProvider::loadAppsWithCompletion(Completion completion) {
    // Hidden apps are asked for as well, since a hidden app with the dock tag may still be
    // eligible.
    workspace_->getWorkspaceInfoIncludingHiddenAppsCompletion(
        true, [completion = std::move(completion)](std::shared_ptr<QIWWorkspaceInfo> info, KQErrorRef) {
            KQQueue::main()->async([completion, info = std::move(info)] {
                ZMKAppsByID apps;
                // Without workspace info the map stays empty but is still delivered; the dock page
                // waits for an answer from each provider.
                if (info)
                    for (const auto& application : info->applications())
                        if (_isAppEligibleForInclusion(*application))
                            apps[application->applicationIdentifier()] = ZMKApp::appWithBundleIDNameIcon(
                                application->applicationIdentifier(),
                                _localizedNameForWatchBundleID(application->applicationIdentifier()), nullptr);
                if (completion) completion(std::move(apps));
            });
        });
}

std::shared_ptr<ZMKTocksetAppDataProvider> ZMKTocksetAppDataProvider::init() {
    auto provider = std::shared_ptr<ZMKTocksetAppDataProvider>(new ZMKTocksetAppDataProvider());
    provider->observeChanges(KQWatchAppRegistryApplicationsUpdatedNotification);
    return provider;
}

void ZMKTocksetAppDataProvider::loadAppsWithCompletion(Completion completion) {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    KQWatchAppRegistryDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsForPairedDeviceCompletion(
        device, [completion = std::move(completion)](std::optional<KQDictionary> answer, KQErrorRef) {
            ZMKAppsByID apps;
            if (answer) {
                auto workspace = KQApplicationWorkspace::defaultWorkspace();
                for (const auto& [key, info] : *answer) {
                    // Entries of an unexpected type are skipped one by one, so a malformed entry
                    // does not cost the rest of the answer.
                    if (!key.isString() || !info.isDictionary()) continue;
                    auto entry = info.dictionaryValue();
                    if (!entry.get(KQValue(KQWatchAppInfoShowOnWatchKey)).boolValue()) continue;
                    auto container = entry.get(KQValue(KQWatchAppInfoContainerBundleIDKey));
                    auto record = container.isString()
                                      ? workspace->applicationRecordWithBundleIdentifier(container.stringValue())
                                      : std::nullopt;
                    // Without an installed phone app there is no name to show.
                    if (!record || record->applicationType == "System") continue;
                    // The record is stored under the watch app's own identifier; only the name
                    // comes from the phone app.
                    apps[key.stringValue()] = ZMKApp::appWithBundleIDNameIcon(key.stringValue(), record->localizedName, nullptr);
                }
            }
            // The map is filled on whatever queue the answer arrives on, and only the finished map
            // crosses to the main queue, where the completion is promised to run.
            KQQueue::main()->async([completion, apps = std::move(apps)] {
                if (completion) completion(apps);
            });
        });
}
