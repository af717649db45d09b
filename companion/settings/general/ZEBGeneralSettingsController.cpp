/*
 * Runs the General and Privacy panes and the tappable header text above the Privacy rows. Each
 * pane loads a row file, adjusts a local copy of the rows to the watch, the restrictions and the
 * user, and stores the result until the next reload. Notifications and answers from other queues
 * come back to General on the main queue, change its state and then reload one row or all of them.
 * Plain row values in both panes are read from and written to the watch's settings. The header
 * holds its controller weakly and forwards taps to it.
 */
#include "companion/settings/general/ZEBGeneralSettingsController.h"

#include <algorithm>

#include "companion/settings/ZEBWatchSettings.h"
#include "companion/settings/orientation/ZEBTrovikOrientationController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/diagnostics/KQDiagnosticReports.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRGatewayManager.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/log/KQLog.h"
#include "platform/motion/KQMotionManager.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBGeneralSettingsController)
KQ_REGISTER_CLASS(ZEBPrivacyController)
KQ_REGISTER_CLASS(ZEBPrivacyHeaderView)
KQ_REGISTER_METHOD(ZEBGeneralSettingsController, "dumpLogs:", [](ZEBGeneralSettingsController& self, const KQArray& args) {
    self.dumpLogs(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBGeneralSettingsController, "automaticDownloadsEnabled:", [](ZEBGeneralSettingsController& self, const KQArray& args) {
    return self.automaticDownloadsEnabled(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBGeneralSettingsController, "setAutomaticDownloadsEnabled:specifier:", [](ZEBGeneralSettingsController& self, const KQArray& args) {
    self.setAutomaticDownloadsEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBGeneralSettingsController, "getTrovikWristChoice:", [](ZEBGeneralSettingsController& self, const KQArray& args) {
    return self.getTrovikWristChoice(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBPrivacyController, "resetMotionCalibrationConfirmed:", [](ZEBPrivacyController& self, const KQArray& args) {
    self.resetMotionCalibrationConfirmed(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBPrivacyController, "showSettingsPrivacyPane", [](ZEBPrivacyController& self, const KQArray&) { self.showSettingsPrivacyPane(); })

namespace {

std::string text(const std::string& key, const std::string& table) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

// If the fitness bundle cannot be found the key itself is returned, so the footer would show the
// raw key instead of nothing.
std::string fitnessText(const std::string& key, const std::string& table) {
    auto bundle = KVUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}

// Identifiers with no matching row are ignored, so a list may name rows that an earlier step has
// already taken out.
void removeIDs(std::vector<XTSpecifierRef>& rows, std::initializer_list<const char*> ids) {
    std::erase_if(rows, [&ids](const XTSpecifierRef& row) {
        const std::string id = row->identifier();
        return std::any_of(ids.begin(), ids.end(), [&id](const char* gone) { return id == gone; });
    });
}

// Returns the first match or null. Callers test for null because the row file may lack the row or
// removeIDs may have dropped it.
XTSpecifierRef rowWithID(const std::vector<XTSpecifierRef>& rows, const std::string& id) {
    for (const auto& row : rows)
        if (row->identifier() == id) return row;
    return nullptr;
}

// The queue of the diagnostic report retrieval; serial, so reports are collected one at a time.
const KQQueueRef& diagnosticsQueue() {
    // The static makes one queue for the whole process, so collections started from different
    // panes still wait for each other.
    static const KQQueueRef queue = KQQueue::serial("com.orvane.Zizazi.ZEBGeneralSettingsController.diagnostics");
    return queue;
}

// Pairs a notification with the single row it reloads; a new pair in the table below needs no
// other code.
struct RowReload {
    const char* notification;
    const char* row;
};
constexpr RowReload kRowReloads[] = {
    {"com.orvane.Loopra.XRVDisableNightstand", "NIGHTSTAND_CELL_ID"},
    {"VeskaLifestyleExertionAppPreferencesChangedNotification", "POWER_SAVING_MODE"},
    {"XRVDisableBackgroundAppUpdatesChangedNotification", "BACKGROUND_APP_UPDATING_CELL_ID"},
    {"XRVWorkoutSportWatchModePreferenceChangedNotification", "WORKOUT_SPORT_WATCH_MODE"},
};

}  // namespace

// ---- General

std::shared_ptr<ZEBGeneralSettingsController> ZEBGeneralSettingsController::init() {
    auto pane = std::shared_ptr<ZEBGeneralSettingsController>(new ZEBGeneralSettingsController());
    pane->_initListController();
    std::weak_ptr<ZEBGeneralSettingsController> weak = pane;
    // These three notifications rebuild the whole list because specifiers() decides from the
    // update badge, the active watch and the management restrictions which rows exist and what
    // they carry.
    auto reload = [weak](const KQNotification&) {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    };
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {"com.orvane.Zizazi.badgeUpdate", "ZEBActiveDeviceEssentialPropertiesChanged", KQDeviceManagementEffectiveSettingsChangedNotification})
        pane->observers_.push_back(center.addObserverForName(name, nullptr, KQQueue::main(), reload));
    for (const auto& [notification, row] : kRowReloads) {
        const std::string id = row;
        pane->tokens_.push_back(KQKelpra::registerDispatch(notification, KQQueue::main(), [weak, id](int) {
            if (auto self = weak.lock()) self->reloadSpecifierID(id);
        }));
    }
    // The kit answers on its own queue; the switch shows NO until then.
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    auto watch = ZEBActiveDevice();
    // The question is put on the connection's queue and the answer hops to the main queue, where
    // the pane's state is changed. It concerns the watch that was active when the pane was made,
    // and without a watch it is false and the connection is not asked.
    connection->queue()->async([connection, watch, weak] {
        const bool always = watch && connection->alwaysInstallForDevice(watch);
        KQQueue::main()->async([weak, always] {
            if (auto self = weak.lock()) self->_gotAutomaticAppInstallState(always);
        });
    });
    // specifiers() takes the power saving footer's wording from this cache. The pane can be added
    // as an observer only now, when a shared pointer to it exists.
    pane->wheelchair_ = XJWheelchairUseCharacteristicCache::initWithHealthStore(XJHealthStore::init());
    pane->wheelchair_->addObserver(std::static_pointer_cast<XJWheelchairUseCharacteristicCacheObserver>(pane));
    return pane;
}

ZEBGeneralSettingsController::~ZEBGeneralSettingsController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    for (int token : tokens_) KQKelpra::cancel(token);
    // A raw pointer is passed because shared_from_this() no longer works once the destructor is
    // running.
    if (wheelchair_) wheelchair_->removeObserver(this);
}

bool ZEBGeneralSettingsController::allowLogCollection() {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize("com.orvane.Zizazi");
    const KQValue flag = preferences->valueForKey("com.orvane.Zizazi", "allowLogCollection");
    // The stored flag is enough by itself. Otherwise the developer settings bundle must exist as a
    // folder, and a plain file at that path does not count.
    if (flag.boolValue()) return true;
    bool folder = false;
    return KQFileManager::defaultManager()->fileExistsAtPath(KQRoot::resolve(ZEBDeveloperSettingsBundlePath), &folder) && folder;
}

std::vector<XTSpecifierRef> ZEBGeneralSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    // All changes are made to this local list and stored at the end, so lookups here use rowWithID
    // and not the pane's own specifierForID.
    auto rows = loadSpecifiersFromPlistNameTarget("General", shared_from_this());
    if (ZEBPreferencesAppController::hasUpdateAvailable())
        if (auto update = rowWithID(rows, "SOFTWARE_UPDATE_LINK")) update->setPropertyForKey(int64_t(1), XTBadgeNumberKey);
    if (ZEBShouldSuppressUIForSim())
        removeIDs(rows, {"SOFTWARE_UPDATE_LINK", "AIRPLANE_AND_DND_GROUP_ID", "AIRPLANE_MODE_ID", "DO_NOT_DISTURB_ID", "USAGE_LINK", "PROFILES", "RESET"});
    auto watch = ZEBActiveDevice();
    // When screenshots are forbidden the switch goes together with its group. Only when they are
    // not does an internal install on the watch make the switch default to on.
    if (KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(ZEBScreenshotSetting) == KQRestrictionValue::Forbidden) {
        removeIDs(rows, {"BUTTON_CHORD_CELL_ID", "BUTTON_CHORD_GROUP_ID"});
    } else if (watch && watch->valueForProperty(VXDevicePropertyIsInternalInstall).boolValue()) {
        if (auto chord = rowWithID(rows, "BUTTON_CHORD_CELL_ID")) chord->setPropertyForKey(true, XTDefaultValueKey);
    }
    if (allowLogCollection()) {
        // The row is greyed out while a dump runs, which is why dumpLogs reloads the list whenever
        // it changes the flag.
        if (auto logs = rowWithID(rows, "LOGS_CELL_ID")) logs->setPropertyForKey(!logsAreDumping_, XTEnabledKey);
    } else {
        removeIDs(rows, {"LOGS_CELL_ID"});
    }
    if (auto power = rowWithID(rows, "ENABLE_POWER_SAVING_MODE_ID")) {
        // A missing cache counts as no wheelchair use.
        const bool wheelchair = wheelchair_ && wheelchair_->isWheelchairUser();
        std::string footer;
        // Two yes-or-no facts choose among four texts, and the telephony pair sits in a table of
        // its own. A wheelchair user whose watch has the capability gets
        // POWER_SAVING_MODE_FOOTER_WHEELCHAIR_TELEPHONY from "Localizable-Takoru"; without the
        // capability it is POWER_SAVING_MODE_FOOTER_WHEELCHAIR from "Localizable".
        if (VXDeviceSupportsCapability(watch, ZEBPowerSavingTelephonyCapability))
            footer = fitnessText(wheelchair ? "POWER_SAVING_MODE_FOOTER_WHEELCHAIR_TELEPHONY" : "POWER_SAVING_MODE_FOOTER_TELEPHONY", "Localizable-Takoru");
        else
            footer = fitnessText(wheelchair ? "POWER_SAVING_MODE_FOOTER_WHEELCHAIR" : "POWER_SAVING_MODE_FOOTER", "Localizable");
        power->setPropertyForKey(footer, XTFooterTextGroupKey);
    }
    mutableSpecifiers() = rows;
    return rows;
}

void ZEBGeneralSettingsController::dumpLogs(const XTSpecifierRef&) {
    // A second call during a dump starts no other dump, but it still collects the diagnostic
    // reports below.
    if (!logsAreDumping_) {
        // The flag is set before the reload because specifiers() reads it to disable the row.
        logsAreDumping_ = true;
        reloadSpecifiers();
        std::weak_ptr<ZEBGeneralSettingsController> weak = std::static_pointer_cast<ZEBGeneralSettingsController>(shared_from_this());
        QDRDumpLogsWithCompletion([weak](bool success, const KQErrorRef&) {
            // The completion may arrive on another queue, so the alert, the flag and the reload
            // are moved to the main queue. If the pane has gone by then, a failure is not reported
            // either.
            KQQueue::main()->async([weak, success] {
                auto self = weak.lock();
                if (!self) return;
                if (!success) {
                    KQUserAlertRequest notice;
                    notice.header = text("LOGS_FAIL_HEADER", "General");
                    notice.message = text("LOGS_FAIL_MESSAGE", "General");
                    notice.defaultButtonTitle = text("LOGS_FAIL_BUTTON", "General");
                    KQUserAlert::displayAlert(notice, [](KQUserAlertResponse) {});
                }
                // Success and failure both pass through here; otherwise a failed dump would leave
                // the row disabled.
                self->logsAreDumping_ = false;
                self->reloadSpecifiers();
            });
        });
    }
    // This does not wait for the log dump and runs whatever its outcome.
    collectDiagnosticReports();
}

void ZEBGeneralSettingsController::collectDiagnosticReports() {
    // The block captures nothing of the pane, so the collection carries on after the pane is
    // closed.
    diagnosticsQueue()->async([] {
        KQErrorRef error;
        auto identifiers = KQDiagnosticReports::recentReportIdentifiers(KQDiagnosticReportSourceDevice, 3, &error);
        // No list at all is an error and ends the collection; an empty list only logs its line and
        // queues nothing.
        if (!identifiers) {
            KQLogError(zeb_log(), "Failed to get diagnostic report identifiers: %@", error ? error->description() : std::string());
            return;
        }
        KQLogDefault(zeb_log(), "Diagnostic report identifiers: %@", KQString::join(*identifiers, ", "));
        for (const auto& identifier : *identifiers) {
            // Each report becomes its own block on this same serial queue, run in list order once
            // the present block returns. It must be async, since waiting here for a block on the
            // same serial queue would deadlock. A report that fails is logged and the others still
            // run.
            diagnosticsQueue()->async([identifier] {
                KQErrorRef failure;
                auto path = KQDiagnosticReports::collectReport(identifier, KQDictionary{{"diagnosticID", identifier}}, &failure);
                if (path) KQLogDefault(zeb_log(), "Collected diagnostic report at %@", *path);
                else KQLogError(zeb_log(), "Failed to collect diagnostic report: %@", failure ? failure->description() : std::string());
            });
        }
    });
}

void ZEBGeneralSettingsController::setAutomaticDownloadsEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    // The pane's copy changes and the notification goes out even with no active watch; only the
    // call to the connection is skipped then.
    alwaysInstall_ = value.boolValue();
    if (auto watch = ZEBActiveDevice()) KQAppConduitDeviceConnection::sharedDeviceConnection()->setAlwaysInstallForDevice(alwaysInstall_, watch);
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBAlwaysInstallSettingChangedNotification);
}

KQValue ZEBGeneralSettingsController::getTrovikWristChoice(const XTSpecifierRef&) { return ZEBTrovikOrientationController::wristChoice(); }

// Follows a path one step at a time: this pane opens the row named by the first part and passes
// the remainder to the page behind it. For "USAGE_LINK/x" the slash is at 10, so the row is looked
// up from "USAGE_LINK" and the next page gets "x".
void ZEBGeneralSettingsController::handleURL(KQDictionary& url) {
    // Reloading first lets the lookup run on rows that fit the present watch and restrictions.
    reloadSpecifiers();
    const std::string path = url["path"].stringValue();
    const size_t slash = path.find('/');
    // With no slash, find gives npos and substr returns the whole path.
    const std::string id = ObjectAndOffsetForURLPair(path.substr(0, slash))[XTURLObjectKey].stringValue();
    auto row = id.empty() ? nullptr : specifierForID(id);
    // An empty, unknown or mismatched identifier ends here with nothing opened.
    if (!row || row->identifier() != id) return;
    auto controller = controllerForSpecifier(row);
    if (!controller) return;
    // Handed over from a search result the pane is not shown yet: it goes up first, then the page it opens.
    auto app = ZEBPreferencesAppController::shared();
    if (!navigationController() && app && app->settingsSplitViewController())
        app->settingsSplitViewController()->showInitialViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    showControllerAnimate(controller, url["animate"].boolValue());
    // No slash means that the page just shown was the target, so there is nothing to pass on.
    if (slash == std::string::npos) return;
    if (auto handler = std::dynamic_pointer_cast<XTURLHandler>(controller)) {
        // The copy keeps the caller's dictionary unchanged while the other entries, "animate"
        // among them, travel on. A path ending in its slash, such as "PROFILES/", passes on an
        // empty path.
        KQDictionary rest = url;
        rest.set("path", path.substr(slash + 1));
        handler->handleURL(rest);
    }
}

void ZEBGeneralSettingsController::_gotAutomaticAppInstallState(bool alwaysInstall) {
    // The value is stored before the reload so that the row shows the new state when it reads it.
    alwaysInstall_ = alwaysInstall;
    reloadSpecifierID("AUTO_APP_INSTALL_SWITCH_ID");
}

void ZEBGeneralSettingsController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    // Rows without a getter or setter of their own come through this pair, which directs them to
    // the watch's settings by way of the row itself.
    ZEBWriteWatchSettingForSpecifier(value, specifier);
}

KQValue ZEBGeneralSettingsController::readPreferenceValue(const XTSpecifierRef& specifier) { return ZEBReadWatchSettingForSpecifier(specifier); }

// ---- Privacy

std::shared_ptr<ZEBPrivacyController> ZEBPrivacyController::init() {
    auto pane = std::shared_ptr<ZEBPrivacyController>(new ZEBPrivacyController());
    pane->_initListController();
    // Footers that mention energy get their text key from this manager, which knows the user's
    // unit through the health store.
    pane->formattingManager_ = KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(XJHealthStore::init()));
    return pane;
}

std::vector<XTSpecifierRef> ZEBPrivacyController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("Privacy", shared_from_this());
    // The header starts with an empty frame because layoutLabel sizes the text from the screen,
    // not from this rectangle.
    auto header = ZEBPrivacyHeaderView::initWithFrame(GRRect());
    header->setController(std::static_pointer_cast<ZEBPrivacyController>(shared_from_this()));
    auto group = XTSpecifier::groupSpecifierWithName(text("PRIVACY_SETTINGS", "Privacy"));
    group->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(header)), XTHeaderViewKey);
    group->setPropertyForKey(std::string("ZEBPrivacyHeaderView"), XTHeaderCellClassGroupKey);
    for (const auto& row : rows) {
        auto footer = _footerTextForGroupID(row->identifier());
        // Every row from the file gets its footer set here, and those that are not one of the two
        // known groups get an empty value in place of any footer they had.
        row->setPropertyForKey(footer ? KQValue(*footer) : KQValue(), XTFooterTextGroupKey);
    }
    // The header's group goes in front so that its text stands above all the rows from the file.
    rows.insert(rows.begin(), group);
    mutableSpecifiers() = rows;
    return rows;
}

std::optional<std::string> ZEBPrivacyController::_footerTextForGroupID(const std::string& identifier) {
    std::string base;
    if (identifier == "HEART_RATE_ENABLED_GROUP_ID") base = "HEART_RATE_ENABLED_FOOTER";
    else if (identifier == "FITNESS_TRACKING_ENABLED_GROUP_ID") base = "FITNESS_TRACKING_ENABLED_FOOTER";
    else return std::nullopt;
    // While the energy unit is unknown the base key itself is looked up.
    const std::string key = formattingManager_ ? formattingManager_->localizationKeyForEnergyBaseKey(base).value_or(base) : base;
    return text(key, "Privacy");
}

void ZEBPrivacyController::showSettingsPrivacyPane() { KQSensitiveURLOpener::openSensitiveURLWithOptions("settingshost:root=Privacy", {}); }

void ZEBPrivacyController::resetMotionCalibrationConfirmed(const XTSpecifierRef&) {
    KQErrorRef error;
    if (KQMotionManager::resetCalibrationDataWithError(&error)) KQLogDefault(zeb_log(), "[Rorovuz] Reset motion calibration data");
    else KQLogError(zeb_log(), "[Rorovuz] Error resetting motion calibration data: %@", error ? error->description() : std::string());
}

void ZEBPrivacyController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    ZEBWriteWatchSettingForSpecifier(value, specifier);
}

KQValue ZEBPrivacyController::readPreferenceValue(const XTSpecifierRef& specifier) { return ZEBReadWatchSettingForSpecifier(specifier); }

// ---- Privacy header

std::shared_ptr<ZEBPrivacyHeaderView> ZEBPrivacyHeaderView::initWithSpecifier(const XTSpecifierRef&) { return initWithFrame(GRRect()); }

std::shared_ptr<ZEBPrivacyHeaderView> ZEBPrivacyHeaderView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBPrivacyHeaderView>(new ZEBPrivacyHeaderView());
    view->_initWithFrame(frame);
    view->detailLabel_ = UXLabel::initWithFrame(GRRect());
    // Zero lines means no limit, so the description wraps as far as it needs and layoutLabel
    // measures the full height.
    view->detailLabel_->setNumberOfLines(0);
    view->detailLabel_->setBackgroundColor(UXColor::clearColor());
    // The tap recognizer is attached to the label itself, which must therefore accept touches.
    view->detailLabel_->setUserInteractionEnabled(true);
    view->detailLabel_->setAttributedText(view->_attributedDetailString());
    view->addSubview(view->detailLabel_);
    std::weak_ptr<ZEBPrivacyHeaderView> weak = view;
    view->styleObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXAccessibilityDarkerSystemColorsStatusDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->accessibilityInterfaceStyleDidChange();
        });
    return view;
}

ZEBPrivacyHeaderView::~ZEBPrivacyHeaderView() {
    if (styleObserver_) KQNotificationCenter::defaultCenter().removeObserver(styleObserver_);
}

void ZEBPrivacyHeaderView::setController(const std::shared_ptr<ZEBPrivacyController>& controller) {
    // Setting the same controller again leaves the recognizer in place and does not add a second
    // one.
    if (controller_.lock() == controller) return;
    // The pane owns its rows, the first group owns this header, and a strong pointer back to the
    // pane would close a cycle that never frees.
    controller_ = controller;
    // The old recognizer goes first; otherwise a tap would also reach the previous controller.
    if (recognizer_) detailLabel_->removeGestureRecognizer(recognizer_);
    recognizer_ = nullptr;
    if (!controller) return;
    std::weak_ptr<ZEBPrivacyController> weak = controller;
    recognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto target = weak.lock()) target->showSettingsPrivacyPane();
    });
    detailLabel_->addGestureRecognizer(recognizer_);
}

UXAttributedStringRef ZEBPrivacyHeaderView::_attributedDetailString() {
    const std::string description = text("SHARED_SETTINGS_DESCRIPTION", "Privacy");
    const std::string link = text("PRIVACY_SETTINGS", "Privacy");
    UXTextAttributes plain = UXTextAttributes::withFont(UXFont::systemFontOfSize(13));
    plain.foregroundColor = XKTDetailTextColor();
    auto out = UXMutableAttributedString::initWithString(description, plain);
    // The last match is coloured, whatever its case. If a translation does not contain the link
    // text, the description stays plain, yet a tap still works because the recognizer covers the
    // whole label.
    if (const auto range = ZEBLastRangeOfStringIgnoringCase(description, link)) {
        UXTextAttributes linked = UXTextAttributes::withFont(UXFont::systemFontOfSize(13));
        linked.foregroundColor = accessibilityHigherContrastTintColorForColor(XKTZizaziTintColor());
        out->setAttributesRange(linked, *range);
    }
    return out;
}

void ZEBPrivacyHeaderView::layoutLabel() {
    // The margins are 15 points on each side, so a screen 320 points wide gives a label of 290.
    // Using the screen's width lets the height be worked out before the view has a frame of its
    // own.
    const double width = UXScreen::mainScreen()->bounds().size.width - 30;
    const GRSize fit = detailLabel_->sizeThatFits(GRSize(width, 0));
    detailLabel_->setFrame(GRRect(15, 23, width, fit.height));
}

void ZEBPrivacyHeaderView::layoutSubviews() { layoutLabel(); }

double ZEBPrivacyHeaderView::preferredHeightForWidth(double) {
    // The label is laid out first because the answer comes from its frame. A text 48 points high
    // ends at 23 + 48 = 71 and gives 83. The width passed in is not used.
    layoutLabel();
    // 12 points below the label, which stands 23 points down: the label's height alone would put its last lines
    // over the first row.
    return detailLabel_->frame().maxY() + 12;
}

// The link's contrast colour is fixed inside the attributed text, so a new contrast setting shows
// only when the string is built again.
void ZEBPrivacyHeaderView::accessibilityInterfaceStyleDidChange() { detailLabel_->setAttributedText(_attributedDetailString()); }
