/*
 * Declares a list controller that is also the delegate of its volume controller, so changes travel
 * both ways: row setters write to the controller, and its callbacks refresh the rows. The row
 * members are filled when the list is built and are shared by the setters, the callbacks and the
 * image updates. Two preference accessors are created lazily and reset on unpairing, so callers
 * should fetch them through their getters each time.
 */
#pragma once

// The sounds and haptics pane: alert volume, mute, haptic strength and
// prominent haptic (or, on watches with haptic alert states, a haptic alerts
// switch and a choice of haptic) through the watch's proxy volume
// controller; the tap-to-speak rows while the watch's language has a
// character voice; the haptic crown, a key of the watch's home screen domain.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/volumecontrol/JAKVolumeController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXGraphics.h"

// With this capability, specifiers() replaces the haptic slider and the prominent switch by the
// alert switch and radio rows.
inline constexpr const char ZEBHapticAlertStatesCapability[] = "5DA2E6C5-2C4D-444E-B3E8-CCDEF7AB41AB";
// The crown group and its switch are added only for a watch with this capability.
inline constexpr const char ZEBHapticCrownCapability[] = "1E189BE1-6A71-44AA-B116-0066A83035E8";
// True means the crown haptics are off, the opposite of what the switch shows.
inline constexpr const char ZEBDisableDetentsKey[] = "XRVDisableDetents";
inline constexpr const char ZEBDisableDetentsNotification[] = "com.orvane.Loopra.XRVDisableDetentsNotification";
// The slider maximum of a slider row (a number).
inline constexpr const char ZEBSliderMaximumValueKey[] = "max";

class ZEBSoundsController : public XTListController, public JAKVolumeControllerDelegate {
    KQ_CLASS(ZEBSoundsController, XTListController)

public:
    static std::shared_ptr<ZEBSoundsController> init();
    ~ZEBSoundsController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The list is not rebuilt on resume; reloads come from state changes, controller callbacks and
    // the detents notification.
    bool shouldReloadSpecifiersOnResume() override { return false; }

    KQValue audioVolume(const XTSpecifierRef& specifier);
    void setAudioVolumeSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue hapticIntensity(const XTSpecifierRef& specifier);
    void setHapticIntensitySpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue isAudioMuted(const XTSpecifierRef& specifier);
    void setAudioMutedSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue prominentHapticsEnabled(const XTSpecifierRef& specifier);
    void setProminentHapticsEnabledSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue hapticState(const XTSpecifierRef& specifier);
    void setHapticStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    // Takes 0 for off, 1 for standard and 2 for prominent, and reloads the list, so rows obtained
    // earlier may no longer be in it.
    void setHapticStateValue(int64_t state);
    KQValue thimbrelState(const XTSpecifierRef& specifier);
    void setThimbrelStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);

    // Rows bound to a watch domain (the tap-to-speak switch) are watch settings.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    KQValue readPreferenceValue(const XTSpecifierRef& specifier) override;

    // Both slider updates read the current value from the controller, choose the low-end image and
    // reload the row. They return early while their row is null.
    void updateAudioVolumeSlider();
    void updateHapticIntensitySlider();
    void updateAudioMuteSwitch() { reloadSpecifier(audioMuteSwitch_); }
    void updateProminentHapticSwitch() { reloadSpecifier(prominentHapticSwitch_); }
    void updateVolumeSliderWithHighlightedDownGlyph(bool highlighted);
    void updateHapticSliderWithHighlightedDownGlyph(bool highlighted);
    void updateTapToSpeakVisibility();

    void volumeControllerDidUpdateVolumeValue(JAKVolumeController&) override { updateAudioVolumeSlider(); }
    void volumeControllerDidUpdateVolumeControlAvailibility(JAKVolumeController&) override { updateAudioVolumeSlider(); }
    void volumeControllerDidUpdateHapticIntensity(JAKVolumeController&) override { updateHapticIntensitySlider(); }
    void volumeControllerDidUpdateSystemMutedState(JAKVolumeController&) override { updateAudioMuteSwitch(); }
    void volumeControllerDidUpdateProminentHapticState(JAKVolumeController&) override { updateProminentHapticSwitch(); }
    // Needs a full reload where the other callbacks refresh a single row, because the haptic state
    // decides whether the radio rows are present.
    void volumeControllerDidUpdateHapticState(JAKVolumeController&) override { reloadSpecifiers(); }

    const std::shared_ptr<JAKVolumeController>& volumeController() const { return volumeController_; }
    const UXImageRef& volumeSliderDownEnabled() const { return volumeSliderDownEnabled_; }
    const UXImageRef& volumeSliderDownDisabled() const { return volumeSliderDownDisabled_; }
    const UXImageRef& hapticSliderDownEnabled() const { return hapticSliderDownEnabled_; }
    const UXImageRef& hapticSliderDownDisabled() const { return hapticSliderDownDisabled_; }
    const XTSpecifierRef& audioSlider() const { return audioSlider_; }
    const XTSpecifierRef& audioMuteSwitch() const { return audioMuteSwitch_; }
    const XTSpecifierRef& hapticSlider() const { return hapticSlider_; }
    const XTSpecifierRef& prominentHapticSwitch() const { return prominentHapticSwitch_; }
    // Made on first use; dropped when the watch unpairs.
    const std::shared_ptr<QEJDomainAccessor>& trovikGlobalDomain();
    const std::shared_ptr<QEJDomainAccessor>& loopraDomain();
    // Clears both accessors so that the next getter call makes new ones rather than using those
    // made for the unpaired watch.
    void handleDidUnpair() {
        trovikGlobalDomain_.reset();
        loopraDomain_.reset();
    }

protected:
    ZEBSoundsController() = default;

private:
    std::shared_ptr<JAKVolumeController> volumeController_;
    // The low-end images in both looks, kept so that a value change can swap them without loading
    // again. They stay null until the list is built with a parent controller.
    UXImageRef volumeSliderDownDisabled_, volumeSliderDownEnabled_, hapticSliderDownDisabled_, hapticSliderDownEnabled_;
    UXImageRef volumeMaxGlyph_, hapticMaxGlyph_;
    // Point at rows of the built list and are looked up again on each rebuild. A member is null if
    // the plist lacks its row.
    XTSpecifierRef audioSlider_, audioMuteSwitch_, hapticSlider_, prominentHapticSwitch_;
    std::shared_ptr<QEJDomainAccessor> trovikGlobalDomain_, loopraDomain_;
    int detentsToken_ = -1;
    // Empty until init() registers the observer, so the destructor removes it only if it was set.
    std::optional<KQObserverToken> unpairObserver_;
};
