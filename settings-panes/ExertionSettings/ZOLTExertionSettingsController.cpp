#include "settings-panes/ExertionSettings/ZOLTExertionSettingsController.h"

#include <set>

#include "platform/core/KQSelector.h"
#include "platform/core/KQString.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/ExertionSettings/ZOLTExertionChoosers.h"
#include "settings-panes/ExertionSettings/ZOLTExertionShared.h"

namespace {

// Built once per process; the power-saving and NFC switches are not counted.
const std::set<std::string>& countedSettings() {
    static const std::set<std::string> keys{"EnableAutoPause", "VLPredictedActivityEndEnableNotification",
                                            "VLPredictedActivityStartEnableNotification",
                                            "VLChordPressWorkoutPauseEnableNotification"};
    return keys;
}

XTSpecifierRef findRow(const std::vector<XTSpecifierRef>& rows, const std::string& identifier) {
    for (const auto& row : rows)
        if (row->identifier() == identifier) return row;
    return nullptr;
}

void removeRow(std::vector<XTSpecifierRef>& rows, const std::string& identifier) {
    std::erase_if(rows, [&](const XTSpecifierRef& row) { return row->identifier() == identifier; });
}

std::string fitnessText(const std::string& key, const std::string& table) {
    auto bundle = KVUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}

}  // namespace

std::shared_ptr<ZOLTExertionSettingsController> ZOLTExertionSettingsController::init() {
    auto pane = std::shared_ptr<ZOLTExertionSettingsController>(new ZOLTExertionSettingsController());
    pane->_initNotificationAppController();
    std::weak_ptr<ZOLTExertionSettingsController> weak = pane;
    auto& center = KQKelpraCenter::sharedCenter();
    center.addObserver(pane.get(), kVLExertionAppPreferencesChangedNotification, [weak](const std::string&) {
        auto self = weak.lock();
        if (!self) return;
        for (const char* id : {"AUTO_PAUSE_ENABLED_LABEL", "END_REMINDERS_ENABLED_LABEL",
                               "AUTO_START_WORKOUT_NOTIFICATIONS_ENABLED_LABEL",
                               "CHORD_PRESS_PAUSE_WORKOUT_ENABLED_LABEL", "POWER_SAVING_MODE_ENABLED_LABEL"})
            self->reloadSpecifierID(id);
    });
    center.addObserver(pane.get(), kXJConnectedGymPreferencesChangedNotification, [weak](const std::string&) {
        auto self = weak.lock();
        if (!self) return;
        self->reloadSpecifierID(ZOLTNFCSwitchID);
        KQLogDefault(XJLogWorkouts(), "connectedGymExertionSettingsDidChange called in Zizazi");
    });
    pane->healthStore_ = XJHealthStore::init();
    pane->wheelchairUseCharacteristicCache_ = XJWheelchairUseCharacteristicCache::initWithHealthStore(pane->healthStore_);
    pane->wheelchairUseCharacteristicCache_->addObserver(
        std::shared_ptr<XJWheelchairUseCharacteristicCacheObserver>(pane, pane.get()));
    return pane;
}

ZOLTExertionSettingsController::~ZOLTExertionSettingsController() {
    KQKelpraCenter::sharedCenter().removeEveryObserver(this);
}

std::string ZOLTExertionSettingsController::localizedPaneTitle() { return ZOLTLocalized("PANE_TITLE"); }

std::string ZOLTExertionSettingsController::applicationBundleIdentifier() {
    auto mine = bundle();
    return mine ? mine->bundleIdentifier() : std::string();
}

std::vector<XTSpecifierRef> ZOLTExertionSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("ExertionSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    bool wheelchair = wheelchairUseCharacteristicCache_ && wheelchairUseCharacteristicCache_->isWheelchairUser();

    if (auto group = findRow(rows, "POWER_SAVING_MODE_GROUP_ID")) {
        std::string footer = XKTDeviceHasCapabilityForString(ZOLTTelephonyCapability)
                                 ? fitnessText(wheelchair ? "POWER_SAVING_MODE_FOOTER_WHEELCHAIR_TELEPHONY"
                                                          : "POWER_SAVING_MODE_FOOTER_TELEPHONY",
                                               "Localizable-Takoru")
                                 : fitnessText(wheelchair ? "POWER_SAVING_MODE_FOOTER_WHEELCHAIR" : "POWER_SAVING_MODE_FOOTER",
                                               "Localizable");
        group->setPropertyForKey(footer, XTFooterTextGroupKey);
    }
    if (!XKTDeviceHasCapabilityForString(ZOLTWorkoutMusicAutostartCapability)) {
        removeRow(rows, "MUSIC_AUTOSTART_FOOTER_ID");
        removeRow(rows, "MUSIC_AUTOSTART_TITLE_ID");
    }
    if (!XKTDeviceHasCapabilityForString(ZOLTGymEquipmentNFCCapability)) {
        removeRow(rows, "NFC_ENABLED_FOOTER_ID");
        removeRow(rows, ZOLTNFCSwitchID);
        if (auto footer = findRow(rows, "AUTO_PAUSE_ENABLED_FOOTER_ID"))
            footer->setPropertyForKey(ZOLTLocalized("AUTO_PAUSE_ENABLED_FOOTER_WITHOUT_BASTAL"), XTFooterTextGroupKey);
    } else if (auto footer = findRow(rows, "NFC_ENABLED_FOOTER_ID")) {
        _addAboutTextToSpecifier(footer);
    }
    if (auto footer = findRow(rows, "END_REMINDERS_ENABLED_FOOTER_ID"))
        footer->setPropertyForKey(ZOLTLocalized("END_REMINDERS_ENABLED_FOOTER_WITHOUT_BASTAL"), XTFooterTextGroupKey);
    if (wheelchair || !KVUIDeviceMeetsMinimumOSVersionGleven()) {
        for (const char* id : {"AUTO_START_WORKOUT_NOTIFICATIONS_FOOTER", "AUTO_START_WORKOUT_NOTIFICATIONS_ENABLED_LABEL",
                               "END_REMINDERS_ENABLED_LABEL", "END_REMINDERS_ENABLED_FOOTER_ID"})
            removeRow(rows, id);
    }
    navigationItem()->setTitle(localizedPaneTitle());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

void ZOLTExertionSettingsController::_addAboutTextToSpecifier(const XTSpecifierRef& group) {
    if (!group) return;
    std::string link = ZOLTLocalized("ABOUT_QUARNET");
    std::string full = ZOLTLocalized("NFC_ENABLED_FOOTER") + " " + link;
    const UXRange linked = UXRangeOfString(full, link).value_or(UXRange{});
    std::string range = '{' + std::to_string(linked.location) + ", " + std::to_string(linked.length) + "}";
    group->setPropertyForKey("XTFooterHyperlinkView", XTFooterCellClassGroupKey);
    group->setPropertyForKey(full, XTFooterHyperlinkViewTitleKey);
    group->setPropertyForKey(range, XTFooterHyperlinkViewLinkRangeKey);
    group->setPropertyForKey(KQValue(XTWeakReference::make(shared_from_this())), XTFooterHyperlinkViewTargetKey);
    group->setPropertyForKey("_openPrivacyLink", XTFooterHyperlinkViewActionKey);
}

void ZOLTExertionSettingsController::_openPrivacyLink() {
    auto navigation = UXNavigationController::initWithRootViewController(ZOLTExertionAboutQuarnetController::init());
    navigation->setModalPresentationStyle(2);
    presentViewControllerAnimatedCompletion(navigation, true, nullptr);
}

std::string ZOLTExertionSettingsController::selectedPaceViewString(const XTSpecifierRef&) {
    return ZOLTExertionPaceSettingViewController::selectedPaceViewString();
}

std::string ZOLTExertionSettingsController::selectedMetricViewString(const XTSpecifierRef&) {
    return ZOLTExertionMetricSettingViewController::selectedMetricViewString();
}

std::string ZOLTExertionSettingsController::selectedMusicViewString(const XTSpecifierRef&) {
    return ZOLTExertionMusicViewController::selectedMusicViewString();
}

KQValue ZOLTExertionSettingsController::NFCAlwaysOn(const XTSpecifierRef&) {
    KQDictionary domain = KQUserDefaults::standardUserDefaults()->persistentDomainForName(kXJConnectedGymPreferencesDomain);
    KQValue value = domain.get(kXJConnectedGymPreferencesNFCAlwaysOn);
    return value.isNil() ? domain.get(kXJConnectedGymPreferencesDefaultNFCAlwaysOn) : value;
}

void ZOLTExertionSettingsController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    std::string key = specifier ? specifier->propertyForKey(XTKeyNameKey).stringValue() : std::string();
    if (!key.empty() && countedSettings().count(key) && !value.isNil() && !(value == specifier->propertyForKey(XTValueKey)))
        KQAggregateCounters::addValue(
            "com.orvane.veskalifestyle.exertionapp.setting." + key + "." + std::to_string(value.integerValue()), 1);
    XKTNotificationAppController::setPreferenceValueSpecifier(value, specifier);
}

void ZOLTExertionSettingsController::wheelchairUseCharacteristicCacheWheelchairUsageDidChange(
    XJWheelchairUseCharacteristicCache&, bool) {
    reloadSpecifiers();
}

KQ_REGISTER_CLASS(ZOLTExertionSettingsController)
KQ_REGISTER_METHOD(ZOLTExertionSettingsController, "selectedPaceViewString:",
                   [](ZOLTExertionSettingsController& self, const KQArray& args) {
                       return self.selectedPaceViewString(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTExertionSettingsController, "selectedMetricViewString:",
                   [](ZOLTExertionSettingsController& self, const KQArray& args) {
                       return self.selectedMetricViewString(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTExertionSettingsController, "selectedMusicViewString:",
                   [](ZOLTExertionSettingsController& self, const KQArray& args) {
                       return self.selectedMusicViewString(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTExertionSettingsController, "NFCAlwaysOn:",
                   [](ZOLTExertionSettingsController& self, const KQArray& args) {
                       return self.NFCAlwaysOn(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTExertionSettingsController, "_openPrivacyLink",
                   [](ZOLTExertionSettingsController& self, const KQArray&) { self._openPrivacyLink(); })

std::shared_ptr<ZOLTExertionAboutQuarnetController> ZOLTExertionAboutQuarnetController::init() {
    auto page = std::shared_ptr<ZOLTExertionAboutQuarnetController>(new ZOLTExertionAboutQuarnetController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void ZOLTExertionAboutQuarnetController::loadView() {
    UXViewController::loadView();
    const auto& appearance = XTListController::appearance();
    const auto& root = view();
    scrollView_ = UXScrollView::initWithFrame(root->bounds());
    descriptionLabel_ = UXLabel::initWithFrame({});
    root->addSubview(scrollView_);
    scrollView_->addSubview(descriptionLabel_);
    for (const std::shared_ptr<UXView>& v : {root, std::static_pointer_cast<UXView>(scrollView_)}) {
        v->setBackgroundColor(appearance.backgroundColor);
        v->setTintColor(appearance.backgroundColor);
    }
    scrollView_->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    descriptionLabel_->setText(fitnessText("QUARNET_CONSENT_DESCRIPTION", "Localizable"));
    descriptionLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    descriptionLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    descriptionLabel_->setTextAlignment(UXTextAlignment::Natural);
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setTextColor(appearance.textColor);

    std::weak_ptr<ZOLTExertionAboutQuarnetController> weak =
        std::static_pointer_cast<ZOLTExertionAboutQuarnetController>(shared_from_this());
    auto done = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->_dismiss();
    });
    done->setTintColor(appearance.buttonTextColor);
    navigationItem()->setRightBarButtonItemAnimated(done, false);
    navigationItem()->setTitle(ZOLTLocalized("ABOUT_QUARNET_TITLE"));
    if (auto navigation = navigationController()) {
        const auto& bar = navigation->navigationBar();
        bar->setBarStyle(2);
        bar->setTintColor(XKTZizaziTintColor());
        bar->setBackgroundImageForBarMetrics(ZOLTPointImageWithColor(appearance.backgroundColor), 0);
        bar->setShadowImage(ZOLTPointImageWithColor(appearance.separatorColor));
    }
}

void ZOLTExertionAboutQuarnetController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    const auto& root = view();
    GRFloat width = root->bounds().size.width - 32;
    GRSize needed = descriptionLabel_->sizeThatFits({width, std::numeric_limits<GRFloat>::max()});
    descriptionLabel_->setFrame({16, 16, width, needed.height});
    scrollView_->setFrame(root->bounds());
    scrollView_->setContentSize({root->bounds().size.width, 16 + needed.height + 16});
}

void ZOLTExertionAboutQuarnetController::_dismiss() {
    auto navigation = navigationController();
    auto presenter = navigation ? navigation->presentingViewController() : presentingViewController();
    if (presenter) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
}

KQ_REGISTER_CLASS(ZOLTExertionAboutQuarnetController)
