/*
 * Builds a settings list from a plist, then adds, drops and decorates rows by watch capability and
 * by the state a volume controller holds. Rows name their getters and setters as selector strings,
 * which the registrations below map to methods; those methods pass values on to the controller or
 * to a watch preference domain. In the other direction, controller callbacks refresh one row or
 * the entire list. The slider updates depend on specifiers() having run, since it fills the row
 * members they test, and volume observation starts when the pane appears and ends when it
 * disappears.
 */
#include "companion/settings/sounds/ZEBSoundsController.h"

#include "companion/settings/ZEBWatchSettings.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/accessibility/AECharacterVoice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXImageFlat.h"

// These strings must match the selectors that the rows carry, such as "setHapticState:specifier:"
// in specifiers(). A setter gets the new value as argument 0 and the row as argument 1; a getter
// gets the row as argument 0.
KQ_REGISTER_CLASS(ZEBSoundsController)
KQ_REGISTER_METHOD(ZEBSoundsController, "audioVolume:", [](ZEBSoundsController& self, const KQArray& args) {
    return self.audioVolume(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "setAudioVolume:specifier:", [](ZEBSoundsController& self, const KQArray& args) {
    self.setAudioVolumeSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "hapticIntensity:", [](ZEBSoundsController& self, const KQArray& args) {
    return self.hapticIntensity(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "setHapticIntensity:specifier:", [](ZEBSoundsController& self, const KQArray& args) {
    self.setHapticIntensitySpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "isAudioMuted:", [](ZEBSoundsController& self, const KQArray& args) {
    return self.isAudioMuted(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "setAudioMuted:specifier:", [](ZEBSoundsController& self, const KQArray& args) {
    self.setAudioMutedSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "prominentHapticsEnabled:", [](ZEBSoundsController& self, const KQArray& args) {
    return self.prominentHapticsEnabled(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "setProminentHapticsEnabled:specifier:", [](ZEBSoundsController& self, const KQArray& args) {
    self.setProminentHapticsEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "hapticState:", [](ZEBSoundsController& self, const KQArray& args) {
    return self.hapticState(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "setHapticState:specifier:", [](ZEBSoundsController& self, const KQArray& args) {
    self.setHapticStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "thimbrelState:", [](ZEBSoundsController& self, const KQArray& args) {
    return self.thimbrelState(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSoundsController, "setThimbrelState:specifier:", [](ZEBSoundsController& self, const KQArray& args) {
    self.setThimbrelStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})

namespace {

constexpr const char kRowFile[] = "Sounds";
constexpr const char kThimbrelTable[] = "ThimBrelLocalizable-n1y1";
constexpr const char kLoopraDomain[] = "com.orvane.Loopra";
// Compared with a strict greater-than: a volume of 0.07 selects the enabled low-end image, while
// 0.06 selects the disabled one.
constexpr float kVolumeGlyphThreshold = 0.0635f;
// Much lower than the volume threshold, so an intensity of 0.01 already selects the enabled image
// although a volume of 0.01 does not.
constexpr float kHapticGlyphThreshold = 0.001f;

std::string text(const std::string& key, const char* table = kRowFile) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

// A null image becomes an empty value. That happens when specifiers() runs without a parent
// controller, because the image members are then not loaded.
KQValue imageValue(const UXImageRef& image) { return image ? KQValue(std::static_pointer_cast<const KQObject>(image)) : KQValue(); }

UXImageRef tinted(const UXImageRef& image, const UXColorRef& colour) { return UXImageFlatImageWithColor(image, colour); }

}  // namespace

// The constructor is protected, so outside code gets a pane here, owned by a shared_ptr from the
// start. specifiers() relies on that ownership when it calls shared_from_this().
std::shared_ptr<ZEBSoundsController> ZEBSoundsController::init() {
    auto pane = std::shared_ptr<ZEBSoundsController>(new ZEBSoundsController());
    pane->_initListController();
    pane->volumeController_ = JAKVolumeController::proxyVolumeControllerWithAudioCategory("RingtonePreview");
    pane->volumeController_->setDelegate(std::static_pointer_cast<JAKVolumeControllerDelegate>(pane));
    pane->trovikGlobalDomain();
    pane->loopraDomain();
    // Both callbacks hold the pane weakly. A strong capture would let the registrations keep the
    // pane alive, and the destructor that removes them would not run.
    std::weak_ptr<ZEBSoundsController> weak = pane;
    pane->unpairObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidUnpairNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->handleDidUnpair();
        });
    // Reloading the list on this notification lets the crown switch ask thimbrelState() for its
    // value again.
    pane->detentsToken_ = KQKelpra::registerDispatch(ZEBDisableDetentsNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
    return pane;
}

// Removes the two registrations made in init(). It also ends volume observation, which covers a
// pane destroyed without passing through viewWillDisappear().
ZEBSoundsController::~ZEBSoundsController() {
    if (detentsToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(detentsToken_);
    if (volumeController_) volumeController_->endObservingVolume();
    if (unpairObserver_) KQNotificationCenter::defaultCenter().removeObserver(*unpairObserver_);
}

// The accessor is created on demand and kept until handleDidUnpair() drops it. A null result is
// not remembered, so the next call tries again, and callers test for null before use.
const std::shared_ptr<QEJDomainAccessor>& ZEBSoundsController::trovikGlobalDomain() {
    if (!trovikGlobalDomain_) trovikGlobalDomain_ = QEJDomainAccessor::initWithDomainOrNoWatch(QEJGlobalDomain);
    return trovikGlobalDomain_;
}

const std::shared_ptr<QEJDomainAccessor>& ZEBSoundsController::loopraDomain() {
    if (!loopraDomain_) loopraDomain_ = QEJDomainAccessor::initWithDomainOrNoWatch(kLoopraDomain);
    return loopraDomain_;
}

std::vector<XTSpecifierRef> ZEBSoundsController::specifiers() {
    // Once built, the list is handed back as it is; a state change shows up in the set of rows
    // only after a reload.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget(kRowFile, shared_from_this());
    auto find = [&rows](const std::string& id) -> XTSpecifierRef {
        for (const auto& row : rows)
            if (row->identifier() == id) return row;
        return nullptr;
    };
    auto indexOf = [&rows](const std::string& id) -> int64_t {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->identifier() == id) return int64_t(i);
        return -1;
    };
    // These lookups come before any row is erased, and a row absent from the plist leaves its
    // member null, hence the null tests further down.
    audioSlider_ = find("audio_slider");
    audioMuteSwitch_ = find("audio_mute_switch");
    hapticSlider_ = find("haptic_slider");
    prominentHapticSwitch_ = find("prominent_haptic_switch");
    auto watch = ZEBActiveDevice();
    // The position is taken while the haptic group is still in the list, because the branch below
    // may erase it. If the group is missing, -1 becomes 0 and new rows go to the top.
    int64_t i = std::max<int64_t>(indexOf("haptic_group_id"), 0);
    int64_t next = i;
    auto insert = [&rows](int64_t at, const XTSpecifierRef& row) {
        // Clamping to the current size turns a position past the end into an append, which matters
        // after rows have been erased.
        rows.insert(rows.begin() + std::min<int64_t>(at, int64_t(rows.size())), row);
    };
    // With this capability the slider and the prominent switch give way to one on/off switch,
    // followed by two radio rows while the state is above 0.
    if (VXDeviceSupportsCapability(watch, ZEBHapticAlertStatesCapability)) {
        std::erase_if(rows, [this](const XTSpecifierRef& row) {
            const std::string id = row->identifier();
            return id == "haptic_group_id" || id == "haptic_slider" || id == "prominent_haptic_group_id" || row == prominentHapticSwitch_;
        });
        // The row has just left the list, so the member must not go on naming it.
        prominentHapticSwitch_ = nullptr;
        const int64_t state = volumeController_->hapticState();
        auto group = XTSpecifier::groupSpecifierWithName(text("HAPTIC_ALERTS_GROUP_TITLE"));
        auto toggle = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            text("HAPTIC_ALERTS_TITLE"), shared_from_this(), KQSelector("setHapticState:specifier:"), KQSelector("hapticState:"), nullptr,
            XTCellType::Switch, nullptr);
        insert(i, group);
        insert(i + 1, toggle);
        // Tracks the first position after the inserted rows. With the haptic group at 3, the new
        // group and switch take 3 and 4, and next is 5; with the radio rows it becomes 8.
        next = i + 2;
        if (state > 0) {
            auto radio = XTSpecifier::emptyGroupSpecifier();
            radio->setPropertyForKey(true, XTIsRadioGroupKey);
            auto item = [this](const char* title, const char* id) {
                // The radio rows have no getter or setter. A tap is recognised by identifier in
                // tableViewDidSelectRowAtIndexPath(), so the identifiers set here must match the
                // ones tested there.
                auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text(title), shared_from_this(), {}, {}, nullptr,
                                                                                        XTCellType::ListItem, nullptr);
                row->setIdentifier(id);
                return row;
            };
            auto standard = item("DEFAULTS_HAPTIC_RADIO_TITLE", "DEFAULTS_HAPTIC_RADIO_ID");
            auto prominent = item("PROMINENT_HAPTIC_RADIO_TITLE", "PROMINENT_HAPTIC_RADIO_ID");
            // State 1 checks the standard row; any other positive state checks the prominent one.
            radio->setPropertyForKey(KQValue(state == 1 ? standard : prominent), XTRadioGroupCheckedSpecifierKey);
            insert(i + 2, radio);
            insert(i + 3, standard);
            insert(i + 4, prominent);
            next = i + 5;
        }
    } else if (hapticSlider_) {
        hapticSlider_->setPropertyForKey(int64_t(1), ZEBSliderMaximumValueKey);
    }
    // Images are loaded only when the pane has a parent controller. The volume images are flipped
    // for right-to-left layouts, while the haptic ones are used as they are.
    if (parentController()) {
        auto bundle = KQBundle::mainBundle();
        volumeMaxGlyph_ = tinted(UXImage::imageFlippedForRightToLeftLayoutDirection(UXImage::imageNamedInBundleScale("Volume-Max", bundle, 2)),
                                 XKTAccessoryHighlightColor());
        hapticMaxGlyph_ = tinted(UXImage::imageNamedInBundleScale("Haptic_up", bundle, 2), XKTAccessoryHighlightColor());
        volumeSliderDownEnabled_ = UXImage::imageFlippedForRightToLeftLayoutDirection(UXImage::imageNamedInBundleScale("Volume-Min", bundle, 2));
        volumeSliderDownDisabled_ = tinted(volumeSliderDownEnabled_, XKTAccessoryColor());
        hapticSliderDownEnabled_ = UXImage::imageNamedInBundleScale("Haptic_down", bundle, 2);
        hapticSliderDownDisabled_ = tinted(hapticSliderDownEnabled_, XKTAccessoryColor());
    }
    if (audioSlider_) {
        audioSlider_->setPropertyForKey(imageValue(volumeSliderDownDisabled_), XTSliderLeftImageKey);
        audioSlider_->setPropertyForKey(imageValue(volumeMaxGlyph_), XTSliderRightImageKey);
        // The slider is disabled while volume control is unavailable; updateAudioVolumeSlider()
        // keeps this property current afterwards.
        audioSlider_->setPropertyForKey(volumeController_->isVolumeControlAvailable(), XTEnabledKey);
    }
    if (hapticSlider_) {
        hapticSlider_->setPropertyForKey(imageValue(hapticSliderDownDisabled_), XTSliderLeftImageKey);
        hapticSlider_->setPropertyForKey(imageValue(hapticMaxGlyph_), XTSliderRightImageKey);
    }
    if (audioMuteSwitch_) audioMuteSwitch_->setPropertyForKey(volumeController_->isMuted(), XTValueKey);
    if (VXDeviceSupportsCapability(watch, ZEBHapticCrownCapability)) {
        auto group = XTSpecifier::groupSpecifierWithID("THIMBREL_GROUP_ID");
        group->setPropertyForKey(text("THIMBREL_GROUP_FOOTER", kThimbrelTable), XTFooterTextGroupKey);
        auto toggle = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            text("THIMBREL_TITLE", kThimbrelTable), shared_from_this(), KQSelector("setThimbrelState:specifier:"),
            KQSelector("thimbrelState:"), nullptr, XTCellType::Switch, nullptr);
        toggle->setIdentifier("THIMBREL_ID");
        // The crown rows follow the haptic alert rows when those were inserted. Otherwise next
        // still equals i, and they go in at the haptic group's own position.
        insert(next, group);
        insert(next + 1, toggle);
    }
    // Storing the finished rows is what lets later calls take the early return at the top.
    mutableSpecifiers() = rows;
    return rows;
}

void ZEBSoundsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    // The identifier is read before the state is set, because setting it reloads the list. An
    // index without a row gives an empty identifier, which matches neither radio row.
    const std::string id = row ? row->identifier() : std::string();
    if (id == "DEFAULTS_HAPTIC_RADIO_ID") setHapticStateValue(1);
    else if (id == "PROMINENT_HAPTIC_RADIO_ID") setHapticStateValue(2);
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
}

void ZEBSoundsController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // Paired with endObservingVolume() in viewWillDisappear().
    volumeController_->beginObservingVolume();
    updateTapToSpeakVisibility();
}

void ZEBSoundsController::viewWillDisappear(bool animated) {
    XTListController::viewWillDisappear(animated);
    volumeController_->endObservingVolume();
}

KQValue ZEBSoundsController::audioVolume(const XTSpecifierRef&) { return double(volumeController_->volumeValue()); }

void ZEBSoundsController::setAudioVolumeSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    // While volume control is unavailable the value is dropped and the row is left untouched.
    if (!volumeController_->isVolumeControlAvailable()) return;
    const float volume = float(value.doubleValue());
    volumeController_->setVolumeValue(volume);
    // The image is chosen from the value just set, not read back from the controller, and must be
    // set before the row is reloaded.
    updateVolumeSliderWithHighlightedDownGlyph(volume > kVolumeGlyphThreshold);
    reloadSpecifier(specifier);
}

KQValue ZEBSoundsController::hapticIntensity(const XTSpecifierRef&) { return double(volumeController_->hapticIntensity()); }

void ZEBSoundsController::setHapticIntensitySpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    const float intensity = float(value.doubleValue());
    volumeController_->setHapticIntensity(intensity);
    updateHapticSliderWithHighlightedDownGlyph(intensity > kHapticGlyphThreshold);
    reloadSpecifier(specifier);
}

KQValue ZEBSoundsController::isAudioMuted(const XTSpecifierRef&) { return volumeController_->isSystemMuted(); }
void ZEBSoundsController::setAudioMutedSpecifier(const KQValue& value, const XTSpecifierRef&) { volumeController_->setSystemMuted(value.boolValue()); }
KQValue ZEBSoundsController::prominentHapticsEnabled(const XTSpecifierRef&) { return volumeController_->isProminentHapticEnabled(); }
void ZEBSoundsController::setProminentHapticsEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    volumeController_->setProminentHapticEnabled(value.boolValue());
}
KQValue ZEBSoundsController::hapticState(const XTSpecifierRef&) { return volumeController_->hapticState(); }
// The switch knows only on and off: on selects state 1, the standard haptic, and off selects 0.
// State 2 is reached through the radio row.
void ZEBSoundsController::setHapticStateSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setHapticStateValue(value.boolValue() ? 1 : 0);
}

// The entire list is reloaded because the state decides which rows exist: going from 0 to 1 adds
// the radio group and its two rows, and going back to 0 removes them.
void ZEBSoundsController::setHapticStateValue(int64_t state) {
    volumeController_->setHapticState(state);
    reloadSpecifiers();
}

// The stored key means "disabled", so the switch shows its inverse. A missing key or a missing
// accessor both read as on.
KQValue ZEBSoundsController::thimbrelState(const XTSpecifierRef&) {
    bool on = true;
    if (auto& domain = loopraDomain()) {
        // Synchronizing first lets the read pick up changes made elsewhere.
        domain->synchronize();
        const KQValue stored = domain->objectForKey(ZEBDisableDetentsKey);
        on = stored.isNil() ? true : !stored.boolValue();
    }
    KQLogDefault(zeb_log(), "%s -> Crown haptics %@", "thimbrelState", std::string(on ? "Enabled" : "Disabled"));
    return on;
}

void ZEBSoundsController::setThimbrelStateSpecifier(const KQValue& value, const XTSpecifierRef&) {
    const bool on = value.boolValue();
    auto& domain = loopraDomain();
    if (!domain) return;
    // Stored inverted: switching the row on writes false.
    domain->setBoolForKey(!on, ZEBDisableDetentsKey);
    domain->synchronize();
    // After the local write, the key is also named to the preferences manager for synchronization.
    // The order matters, since the new value has to be stored before it is passed on.
    QEJManager::init()->synchronizeVeskaDomainKeys(kLoopraDomain, KQSet{std::string(ZEBDisableDetentsKey)});
    KQLogDefault(zeb_log(), "%s -> Crown haptics %@", "setThimbrelState", std::string(on ? "Enabled" : "Disabled"));
}

void ZEBSoundsController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    ZEBWriteWatchSettingForSpecifier(value, specifier);
}

KQValue ZEBSoundsController::readPreferenceValue(const XTSpecifierRef& specifier) { return ZEBReadWatchSettingForSpecifier(specifier); }

// Serves the callbacks for both volume and availability, so it refreshes the enabled property and
// the image together. It does nothing before specifiers() has found the slider row.
void ZEBSoundsController::updateAudioVolumeSlider() {
    if (!audioSlider_) return;
    const bool available = volumeController_->isVolumeControlAvailable();
    audioSlider_->setPropertyForKey(available, XTEnabledKey);
    // An unavailable control gets the disabled image whatever its volume.
    updateVolumeSliderWithHighlightedDownGlyph(available && volumeController_->volumeValue() > kVolumeGlyphThreshold);
    reloadSpecifier(audioSlider_);
}

void ZEBSoundsController::updateHapticIntensitySlider() {
    if (!hapticSlider_) return;
    updateHapticSliderWithHighlightedDownGlyph(volumeController_->hapticIntensity() > kHapticGlyphThreshold);
    reloadSpecifier(hapticSlider_);
}

// Changes only the row's property; callers reload the row afterwards to show it.
void ZEBSoundsController::updateVolumeSliderWithHighlightedDownGlyph(bool highlighted) {
    if (audioSlider_) audioSlider_->setPropertyForKey(imageValue(highlighted ? volumeSliderDownEnabled_ : volumeSliderDownDisabled_), XTSliderLeftImageKey);
}

void ZEBSoundsController::updateHapticSliderWithHighlightedDownGlyph(bool highlighted) {
    if (hapticSlider_) hapticSlider_->setPropertyForKey(imageValue(highlighted ? hapticSliderDownEnabled_ : hapticSliderDownDisabled_), XTSliderLeftImageKey);
}

// Removes the tap-to-speak group and switch when the watch's locale has no character voice. It
// only removes rows and does not put them back.
void ZEBSoundsController::updateTapToSpeakVisibility() {
    // Used when there is no accessor or no stored locale.
    std::string locale = "en_US";
    if (auto& global = trovikGlobalDomain()) {
        global->synchronize();
        if (auto stored = global->stringForKey("OrvaneLocale")) locale = *stored;
    }
    if (AECharacterVoiceIsSupportedForLocaleIdentifier(locale)) return;
    for (const char* id : {"tap_to_speak_group", "tap_to_speak_switch"}) {
        auto row = specifierForID(id);
        // The identifier is compared again, so only an exact match is removed, and a row that is
        // already gone is skipped. Removal is not animated, as the pane is just appearing.
        if (row && row->identifier() == id) removeSpecifierAnimated(row, false);
    }
}
