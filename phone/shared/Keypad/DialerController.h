#pragma once

// The controller of every keypad in the phone app: it owns the dialer
// view, keeps the typed number in its display, filters pasted text,
// remembers the last dialled number for redial, sends service codes at
// key-up, places calls and voicemail calls as dial requests the
// application opens, repeats the delete key, and clears the display after
// a call. Dialer type 0 is the handset keypad; 1 and 2 are the car-screen
// keypad and in-call keypad, whose views are made by class name. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/shared/Keypad/PHHandsetDialerView.h"
#include "phone/shared/PhoneViewController.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"

inline constexpr const char PHDialerSavedNumberKey[] = "DialerSavedNumber";
inline constexpr const char kPHDashloDeleteButtonHideNotification[] = "kPHDashloDeleteButtonHideNotification";
// Posted on the telephony centre when the in-call screen has come up.
inline constexpr const char PHInCallScreenDidShowNotification[] = "PHInCallScreenDidShowNotification";

// The contacts found for a typed number: first is best.
struct DialerContactResult {
    std::vector<PCContactRef> contacts;
    std::optional<std::string> localizedName;
    std::optional<std::string> contactLabel;
};

// The contacts of `store` that have `number` (first as the phone's own area's line, when `prefixHint`, the
// dialling prefix of the phone's own number, completes it), their first one's name and the label of that number.
DialerContactResult PHContactResultForPhoneNumber(const PCContactStoreRef& store, const std::string& number,
                                                  const std::optional<std::string>& prefixHint);

class DialerController : public PhoneViewController, public DialerViewDelegate, public KJDialerKeypadDelegate {
    KQ_CLASS(DialerController, PhoneViewController)

public:
    static std::shared_ptr<DialerController> initWithDialerType(int32_t dialerType,
                                                                PCContactStoreRef contactStore = nullptr);
    ~DialerController() override;

    int32_t dialerType() const { return dialerType_; }
    std::shared_ptr<PHAbstractDialerView> dialerView();
    int64_t tabViewType() const override { return PhoneTabViewTypeKeypad; }
    std::string defaultPNGName() const override { return "DefaultNumericOnlyDialer"; }
    std::optional<std::string> tabBarIconName() const override;
    std::optional<UXImageRef> tabBarIconImage() const override;
    static void playDTMFToneForKey(uint8_t key);
    // The keypad's entry points to the dial-string rules: a service code sent at once on the key
    // just released, and the field-test code opening its application (true when it asked).
    static bool shouldStringAutoDialGivenLastChar(const std::string& text, char16_t lastCharacter);
    static bool launchFieldTestIfNeeded(const std::string& text);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    virtual void applicationDidResume();
    bool shouldSnapshot() const override { return presentedViewController() == nullptr; }
    void prepareForSnapshot() override { _clearDisplayIfNecessary(); }

    // Keypad events.
    void phonePadAppendString(UXView& pad, const std::string& text) override;
    void phonePadAppendStringPlayDTMFTone(UXView& pad, const std::string& text, bool tone);
    void phonePadReplaceLastDigitWithString(UXView& pad, const std::string& text) override;
    void phonePadDeleteLastDigit(UXView& pad) override;
    void phonePadKeyUp(UXView& pad, char16_t key) override;
    void phonePadDialerCharacterButtonWasHeld(UXView& pad, int64_t index) override;

    // Dialer-view events.
    void dialerViewTextDidChange(PHAbstractDialerView& view) override;
    void dialerViewStringWasPasted(PHAbstractDialerView& view, const std::string& pasted) override;

    // Actions other screens use.
    void performCharacterAddAction(const std::string& text);
    void performDeleteAction();
    void performCallActionForCallProvider(const WXCallProviderRef& provider, bool video = false);
    void performCallActionForCallProviderVideoSenderIdentity(const WXCallProviderRef& provider, bool video,
                                                             const WXSenderIdentityRef& identity);
    void restoreLastDialedNumber();
    bool digitsEntered();
    bool shouldHideDeleteButtonWhenEmpty() const { return shouldHideDeleteButtonWhenEmpty_; }
    void setShouldHideDeleteButtonWhenEmpty(bool hide);
    void showOrHideDeleteButton();
    DialerContactResult contactResultForPhoneNumber(const std::string& number);

    WXCallProviderManagerRef callProviderManager();
    void setCallProviderManager(WXCallProviderManagerRef manager) { callProviderManager_ = std::move(manager); }
    WXCallProviderRef defaultCallProvider() { return callProviderManager()->telephonyProvider(); }
    PCContactStoreRef contactStore();
    void setContactStore(PCContactStoreRef store) { contactStore_ = std::move(store); }
    const WXSenderIdentityRef& selectedSenderIdentity() const { return selectedSenderIdentity_; }
    void setSelectedSenderIdentity(WXSenderIdentityRef identity) { selectedSenderIdentity_ = std::move(identity); }
    bool wantsCallButtonAnimation() const { return wantsCallButtonAnimation_; }
    void setWantsCallButtonAnimation(bool wants) { wantsCallButtonAnimation_ = wants; }
    int64_t backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(int64_t style) { setBackgroundStyleAnimated(style, false); }
    void setBackgroundStyleAnimated(int64_t style, bool animated);
    std::optional<std::string> lastDialedNumber();
    void setLastDialedNumber(const std::optional<std::string>& number);
    bool calledNumber() const { return calledNumber_; }
    // Made on first use from the phone's own number; none while it has none.
    const std::optional<std::string>& phoneNumberPrefixHint();
    void setPhoneNumberPrefixHint(std::optional<std::string> hint) { phoneNumberPrefixHint_ = std::move(hint); }
    bool shouldAnimateCallButton();
    void _resetButtonAnimation();
    void _handleSIMInsertionOrRemoval() { phoneNumberPrefixHint_.reset(); }
    static std::string _qualifyNumberIfNecessary(const std::string& number);
    bool playsSounds() const { return playsSounds_; }

    // Button actions.
    void _callButtonPressed(UXControl&);
    void _deleteButtonDown(UXControl&);
    void _deleteButtonClicked(UXControl&);
    void _stopDeleteTimer();
    void _clearDisplayIfNecessary();
    // The dialer view is in in-call mode exactly while the status bar has its double height.
    void _statusBarHeightChanged();
    void _dialVoicemail();

    // Hooks the Keypad tab replaces.
    virtual void _updateName() {}
    virtual std::optional<std::string> pseudoNameStringForDestinationID(const std::string&) { return std::nullopt; }
    virtual void _addButtonClicked(UXControl&) {}
    virtual bool defaultActionIsOcutelAudio() const { return false; }

protected:
    DialerController() = default;
    void _initDialerController(int32_t dialerType, PCContactStoreRef contactStore);
    std::shared_ptr<DialerLCDFieldProtocol> lcdView();
    void stopLookupTimer();
    bool lookupPending() const { return lookupTimer_ != nullptr; }

private:
    void appendString(const std::string& text, bool suppressClearingDialedNumber);
    void updateCallButtonEnabledState(const std::string& text, bool updateNameNow);
    void deleteOneCharacter();
    void startDeleteTimer();
    void deleteRepeat();
    void dialWithRequest(const WXDialRequestRef& request);
    void requestAudioServicesActivate();
    void setAudioServicesActivated(bool on);
    bool inCall() const;
    void removeObservers();

    int32_t dialerType_ = 0;
    std::shared_ptr<PHAbstractDialerView> dialerView_;
    KQTimerRef deleteTimer_, deleteStartTimer_, lookupTimer_;
    bool calledNumber_ = false;
    bool didDeleteRepeat_ = false;
    bool shouldHideDeleteButtonWhenEmpty_ = false;
    bool loadedLastDialedNumberCache_ = false;
    std::optional<std::string> lastDialedNumberCache_;
    bool wantsCallButtonAnimation_ = false;
    bool playsSounds_ = false;
    WXCallProviderManagerRef callProviderManager_;
    WXSenderIdentityRef selectedSenderIdentity_;
    int64_t backgroundStyle_ = 0;
    PCContactStoreRef contactStore_;
    std::optional<std::string> phoneNumberPrefixHint_;
    KQObserverToken resignActive_, background_, foreground_, statusBarHeight_, resume_;
};
