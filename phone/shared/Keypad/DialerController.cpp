/*
 * Runs the phone keypad in three forms picked by dialerType_: the handset dialer (0) and two
 * car-screen views created by class name (1, and 2 for use in a call). Keys, deletes and pastes
 * change the text held by the LCD field of dialerView_, then go on to refresh the call button and
 * the name shown. Pressing call turns that text into a WXDialRequest whose URL the application
 * opens, or brings back the last dialled number when the field is empty. calledNumber_ and
 * inCall() decide when the field may be wiped. Instances come from initWithDialerType, and the
 * notification handlers run on the main queue.
 */
#include "phone/shared/Keypad/DialerController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"
#include "phone/Ringset/Dialing/PHDialStrings.h"
#include "phone/shared/PHPreferences.h"
#include "platform/kits/telephonyviews/KJPhonePad.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXStatusBar.h"

// Declared here: the additions header clashes with the bottom-bar button header the dialer view brings in.
namespace UXImageCallwrightAdditions {
UXImageRef phImageNamed(const std::string& name);
}

namespace {

// Holding the delete key waits this long before the repeat begins; the interval below then spaces
// the deletions, so a held key removes about 25 characters a second.
constexpr double kDeleteRepeatDelay = 0.6;
constexpr double kDeleteRepeatInterval = 0.04;
// Name lookups wait this long after the latest edit, and each further edit starts the wait again,
// so fast typing leads to one lookup rather than one per digit.
constexpr double kNameLookupDelay = 0.2;
// Application background style put in place when text is appended or call is pressed; style 0
// returns once the view has disappeared or the button animation is reset.
constexpr int64_t kKeypadBackgroundStyle = 4;
constexpr auto kFlexibleSize = static_cast<UXViewAutoresizing>(
    static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) | static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight));

// Decodes one UTF-8 character at `i`, moving past it; malformed bytes come back one at a time.
char32_t nextCharacter(const std::string& s, size_t& i) {
    // Needs i to be less than s.size(). The cast to unsigned char matters: where char is signed,
    // bytes from 0x80 up would be negative and the shifts below would not recognise a lead byte.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut short by the end of the string counts as a single byte, so nothing is read
    // past the end and i never moves beyond s.size().
    if (i + length > s.size()) length = 1;
    char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    // Each continuation byte adds six bits. The full-width five is EF BC 95: 0xF from the lead
    // byte, then 0x3FC, then 0xFF15.
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (byte(i + k) & 0x3F);
    i += length;
    return code;
}

char keypadDigitForLetter(char32_t letter) {
    // One digit per letter from A to Z. The argument must already be an upper-case ASCII letter:
    // the subtraction is unsigned, so anything below 'A' would wrap to a huge index.
    static const char digits[] = "22233344455566677778889999";
    return digits[letter - 'A'];
}

// The typed number a pasted text stands for: dial characters kept, letters
// as their keypad digits, full-width forms folded, everything else dropped.
std::string filteredPastedNumber(const std::string& text, bool* lettersConverted) {
    // "1-800-FLOWERS" gives "18003569377": the hyphens match no case and vanish, and the seven
    // letters become 3569377. lettersConverted is only ever set to true here, so the caller has to
    // start it at false.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t c = nextCharacter(text, i);
        if ((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == ',' || c == ';') {
            out += static_cast<char>(c);
        } else if (c >= 0xFF10 && c <= 0xFF19) {
            // Full-width digits sit in one run, so the offset from 0xFF10 is the digit itself:
            // 0xFF15 gives '5'.
            out += static_cast<char>('0' + (c - 0xFF10));
        } else if ((c >= 'A' && c <= 'Z') || (c >= 0xFF21 && c <= 0xFF3A)) {
            // The range test has let in both the ASCII and the full-width letters; comparing with
            // 0xFF21 tells them apart. Full-width F is 0xFF26, five past full-width A, so it
            // becomes 'F' and then '3'.
            out += keypadDigitForLetter(c >= 0xFF21 ? 'A' + (c - 0xFF21) : c);
            *lettersConverted = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= 0xFF41 && c <= 0xFF5A)) {
            // Lower case is moved to upper case first because the digit table starts at 'A': 'r'
            // is 17 past 'a', becomes 'R' and yields '7'.
            out += keypadDigitForLetter(c >= 0xFF41 ? 'A' + (c - 0xFF41) : 'A' + (c - 'a'));
            *lettersConverted = true;
        } else {
            switch (c) {
            case 0xFF03: out += '#'; break;
            case 0xFF0A: out += '*'; break;
            case 0xFF0B: out += '+'; break;
            case 0xFF0C: out += ','; break;
            case 0xFF1B: out += ';'; break;
            default: break;
            }
        }
    }
    return out;
}

}  // namespace

// Setup is a second step because it calls shared_from_this(), which works only once a shared_ptr
// owns the object; inside the constructor it would throw.
std::shared_ptr<DialerController> DialerController::initWithDialerType(int32_t dialerType, PCContactStoreRef store) {
    auto controller = std::shared_ptr<DialerController>(new DialerController());
    controller->_initDialerController(dialerType, std::move(store));
    return controller;
}

// Registers the observers that last for the controller's whole life. Their handlers may run before
// the view exists, which is why the methods they reach test isViewLoaded(). The pair tied to being
// on screen is added in viewWillAppear instead.
void DialerController::_initDialerController(int32_t dialerType, PCContactStoreRef store) {
    _initPhoneViewController(std::nullopt, nullptr);
    dialerType_ = dialerType;
    backgroundStyle_ = 0;
    contactStore_ = std::move(store);
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    // When the application stops being active, a number that was already dialled is wiped from the
    // field; one still being typed stays, unless a call is in progress.
    resignActive_ = KQNotificationCenter::defaultCenter().addObserver<DialerController>(
        weak, UXApplicationWillResignActiveNotification, nullptr, KQQueue::main(),
        [](DialerController& self, const KQNotification&) { self._clearDisplayIfNecessary(); });
    statusBarHeight_ = KQNotificationCenter::defaultCenter().addObserver<DialerController>(
        weak, UXApplicationStatusBarHeightChangedNotification, nullptr, KQQueue::main(),
        [](DialerController& self, const KQNotification&) { self._statusBarHeightChanged(); });
    // The toolkit tells its view controllers nothing of a resume; its foreground notice is that word.
    resume_ = KQNotificationCenter::defaultCenter().addObserver<DialerController>(
        weak, UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(),
        [](DialerController& self, const KQNotification&) { self.applicationDidResume(); });
    // These registrations are keyed by the raw this pointer, which the destructor uses to remove
    // them. The callbacks hold only a weak pointer, so they neither keep the controller alive nor
    // touch it after it is gone.
    WXAddTelephonyCenterObserver(
        this, WXTelephonyCenterNewSIMInsertedNotification,
        [weak](const std::string&, const KQValue&, const KQDictionary&) {
            if (auto strong = weak.lock()) strong->_handleSIMInsertionOrRemoval();
        },
        WXTelephonyCenterSuspensionBehavior::Drop);
    WXAddTelephonyCenterObserver(
        this, PHInCallScreenDidShowNotification,
        [weak](const std::string&, const KQValue&, const KQDictionary&) {
            auto strong = weak.lock();
            if (!strong) return;
            KQLogDefault(PHDefaultLog(), "Received notification that the in-call screen is showing");
            KQLogDefault(PHDefaultLog(), "DialerAnimation: Calling _resetButtonAnimation in %{public}@",
                         std::string("in-call screen notification"));
            strong->_resetButtonAnimation();
        },
        WXTelephonyCenterSuspensionBehavior::DeliverImmediately);
}

// No shared_ptr owns the object any more, so nothing called from here may use shared_from_this().
// The code also reads dialerView_ directly, because dialerView() could build a view during
// destruction.
DialerController::~DialerController() {
    removeObservers();
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(resignActive_);
    center.removeObserver(statusBarHeight_);
    center.removeObserver(resume_);
    WXRemoveEveryTelephonyCenterObserver(this);
    _stopDeleteTimer();
    stopLookupTimer();
    if (dialerView_) {
        // Undoes the pad wiring done at the end of loadView and must follow the same branches: the
        // handset view exposes its own number pad, other views a KJPhonePad through
        // phonePadView().
        if (auto handset = std::dynamic_pointer_cast<PHHandsetDialerView>(dialerView_))
            handset->numberPad()->setDelegate({});
        else if (auto pad = std::dynamic_pointer_cast<KJPhonePad>(dialerView_->phonePadView()))
            pad->setDelegate({});
        dialerView_->setDelegate({});
        dialerView_->removeFromSuperview();
    }
}

// Drops just the background and foreground observers that viewWillAppear adds. Clearing both
// handles lets this run again harmlessly, as it does on appearance, on disappearance and in the
// destructor.
void DialerController::removeObservers() {
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(background_);
    center.removeObserver(foreground_);
    background_ = foreground_ = nullptr;
}

std::optional<std::string> DialerController::tabBarIconName() const {
    return KQBundle::mainBundle()->localizedStringForKey("DIALER", {}, "General");
}

std::optional<UXImageRef> DialerController::tabBarIconImage() const {
    return UXImageCallwrightAdditions::phImageNamed("tabbar_keypad");
}

void DialerController::playDTMFToneForKey(uint8_t key) {
    KQLogDefault(PHDefaultLog(), "Playing DTMF key: %d", static_cast<int>(key));
    auto center = WXCallCenter::sharedInstance();
    // A tone is sent only when there is a displayed call to receive it; with none, the key press
    // is logged and nothing more happens.
    if (center->displayedCall()) center->playDTMFToneForKey(static_cast<char>(key));
}

bool DialerController::shouldStringAutoDialGivenLastChar(const std::string& text, char16_t lastCharacter) {
    return PHShouldAutoDialString(text, lastCharacter);
}

bool DialerController::launchFieldTestIfNeeded(const std::string& text) { return PHLaunchFieldTestIfNeeded(text); }

// Builds the view on first use, so lcdView() and everything that goes through it can trigger
// loadView. The result is null when a car-screen class could not be created. Code that must not
// cause a load tests isViewLoaded() or reads dialerView_ instead.
std::shared_ptr<PHAbstractDialerView> DialerController::dialerView() {
    loadViewIfNeeded();
    return dialerView_;
}

std::shared_ptr<DialerLCDFieldProtocol> DialerController::lcdView() {
    auto view = dialerView();
    return view ? view->lcdView() : nullptr;
}

// Building the view.

void DialerController::loadView() {
    // On a rebuild the old view loses its delegate before it is removed, so it cannot report back
    // while its successor is being set up.
    if (dialerView_) {
        dialerView_->setDelegate({});
        dialerView_->removeFromSuperview();
        dialerView_ = nullptr;
    }
    auto root = UXView::initWithFrame(UXScreen::mainScreen()->bounds());
    if (dialerType_ == 0) {
        root->setAutoresizingMask(kFlexibleSize);
        dialerView_ = PHHandsetDialerView::initWithFrame(GRRect());
        root->setBackgroundColor(UXColor::clearColor());
        root->setOpaque(false);
    } else {
        // The car screens supply their dialer views by class name.
        if (dialerType_ == 1) root->setAutoresizingMask(kFlexibleSize);
        const char* className = dialerType_ == 1 ? "PHDashloDialerView" : "PHDashloInCallDialerView";
        const KQClass* cls = KQClass::named(className);
        dialerView_ = cls ? kq::as<PHAbstractDialerView>(cls->create()) : nullptr;
        if (!dialerView_) {
            KQLogError(PHDefaultLog(), "No dialer view %{public}@ for dialer type %d", std::string(className), dialerType_);
            // The empty root still becomes the controller's view, so loading finishes while
            // dialerView_ stays null. That is the state the null checks on dialerView_ and
            // lcdView() elsewhere have to handle.
            setView(root);
            return;
        }
    }
    auto self = std::static_pointer_cast<DialerController>(shared_from_this());
    std::weak_ptr<DialerController> weak = self;
    dialerView_->setAutoresizingMask(kFlexibleSize);
    dialerView_->setDelegate(weak);
    // The root takes its size from the dialer view, so this has to come after the dialer view is
    // created and before that view is added.
    root->setFrame(dialerView_->bounds());
    root->addSubview(dialerView_);
    if (dialerType_ != 0) {
        // A car screen sizes the root to its own screen: the dialer view follows it edge to edge,
        // as its flexible size asks (the toolkit keeps autoresizing masks as data only).
        dialerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        UXLayoutConstraint::activateConstraints({dialerView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
                                                 dialerView_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
                                                 dialerView_->topAnchor().constraintEqualToAnchor(root->topAnchor()),
                                                 dialerView_->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor())});
    }

    // Car-screen views lack some of these buttons: wire only the ones there are.
    auto wire = [&](const std::shared_ptr<UXButton>& button, UXControlEvents events,
                    void (DialerController::*action)(UXControl&)) {
        if (!button) return;
        // The controller owns the dialer view, and through it the buttons that store these
        // closures. Capturing a shared_ptr here would close a cycle and neither side would be
        // freed.
        button->addActionForControlEvents(
            [weak, action](UXControl& sender) {
                if (auto strong = weak.lock()) ((*strong).*action)(sender);
            },
            events);
    };
    wire(dialerView_->addContactButton(), UXControlEvents::TouchUpInside, &DialerController::_addButtonClicked);
    wire(dialerView_->callButton(), UXControlEvents::TouchUpInside, &DialerController::_callButtonPressed);
    // The delete key is handled in two halves: touch down arms the repeat, and the release inside
    // deletes one character or, if the repeat has already run, merely stops it.
    wire(dialerView_->deleteButton(), UXControlEvents::TouchUpInside, &DialerController::_deleteButtonClicked);
    wire(dialerView_->deleteButton(), UXControlEvents::TouchDown, &DialerController::_deleteButtonDown);
    // A release outside the key ends the repeat however the touch left it.
    if (auto del = dialerView_->deleteButton())
        del->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto strong = weak.lock()) strong->_stopDeleteTimer();
            },
            static_cast<UXControlEvents>(static_cast<uint64_t>(UXControlEvents::TouchDragExit) |
                                         static_cast<uint64_t>(UXControlEvents::TouchUpOutside)));

    if (auto lcd = dialerView_->lcdViewAsView()) {
        auto swipe = UXSwipeGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
            auto strong = weak.lock();
            if (!strong) return;
            // The in-call keypad has no delete key: its swipe deletes nothing.
            if (auto del = strong->dialerView_->deleteButton()) strong->_deleteButtonClicked(*del);
        });
        swipe->setDirection(static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Left) |
                            static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Right));
        lcd->addGestureRecognizer(swipe);
    }
    // Key presses reach the controller through this second delegate, separate from the one set on
    // the dialer view above. A phonePadView() that is not a KJPhonePad is left without one.
    if (auto handset = std::dynamic_pointer_cast<PHHandsetDialerView>(dialerView_)) handset->numberPad()->setDelegate(weak);
    else if (auto pad = std::dynamic_pointer_cast<KJPhonePad>(dialerView_->phonePadView())) pad->setDelegate(weak);
    setView(root);
}

// Appearance and tones.

void DialerController::viewWillAppear(bool animated) {
    // Prepares the keypad each time it comes on screen: tone observers, status-bar layout, button
    // state, then key sounds.
    PhoneViewController::viewWillAppear(animated);
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    // Cleared first so that two appearances without a disappearance between them do not leave a
    // second pair of observers registered.
    removeObservers();
    background_ = center.addObserver<DialerController>(
        weak, UXApplicationDidEnterBackgroundNotification, nullptr, KQQueue::main(),
        [](DialerController& self, const KQNotification&) {
            KQLogDefault(PHDefaultLog(), "Application entered the background. Keypad button tones are disabled.");
            self.setAudioServicesActivated(false);
        });
    foreground_ = center.addObserver<DialerController>(
        weak, UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(),
        [](DialerController& self, const KQNotification&) {
            // The in-call keypad, type 2, keeps its sounds during a call; the other types sound
            // their keys only while there is no call. The rule is the one
            // requestAudioServicesActivate applies on appearance, and the two must agree.
            bool on = self.dialerType_ == 2 || !self.inCall();
            KQLogDefault(PHDefaultLog(), "Application is entering the foreground. Keypad button tones are enabled: %{public}@.",
                         std::string(on ? "YES" : "NO"));
            self.setAudioServicesActivated(on);
        });
    _statusBarHeightChanged();
    KQLogDefault(PHDefaultLog(), "Calling _resetButtonAnimation in %{public}@", std::string("viewWillAppear"));
    _resetButtonAnimation();
    requestAudioServicesActivate();
}

// Both timers are stopped so that no repeat deletes from a keypad that has left the screen and no
// late lookup fires. The lookup timer goes before _clearDisplayIfNecessary, which may refresh the
// name itself.
void DialerController::viewWillDisappear(bool animated) {
    PhoneViewController::viewWillDisappear(animated);
    removeObservers();
    stopLookupTimer();
    _stopDeleteTimer();
    _clearDisplayIfNecessary();
    setAudioServicesActivated(false);
}

// The background style belongs to the shared application rather than to this view, so leaving the
// keypad has to put it back to 0.
void DialerController::viewDidDisappear(bool animated) {
    PhoneViewController::viewDidDisappear(animated);
    setBackgroundStyleAnimated(0, animated);
}

void DialerController::applicationDidResume() {
    _statusBarHeightChanged();
    _resetButtonAnimation();
}

void DialerController::_statusBarHeightChanged() {
    // The status-bar observer lives from setup onward, so a height change can arrive before the
    // view is loaded, or when no dialer view could be made.
    if (!isViewLoaded() || !dialerView_) return;
    dialerView_->setInCallMode(UXStatusBarIsDoubleHeight());
}

// A touch that lands outside the dialer view ends editing in the LCD field. A missing event is
// treated the same way.
void DialerController::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    PhoneViewController::touchesBeganWithEvent(touches, event);
    if (event && dialerView_ && !event->touchesForView(dialerView_.get()).empty()) return;
    if (auto lcd = lcdView()) lcd->endEditing();
}

// True only on the handset dialer, and only after a call press has set wantsCallButtonAnimation_.
// A view with no window yet passes; one inside a _UXHostedWindow does not.
bool DialerController::shouldAnimateCallButton() {
    if (!wantsCallButtonAnimation_ || !isViewLoaded() || dialerType_ != 0) return false;
    auto window = view()->window();
    return !window || window->className() != "_UXHostedWindow";
}

// Undoes what the call animation left behind. It does nothing unless an animation was wanted, so
// it may be called freely on appearance, on resume and when the in-call screen shows; the flag
// cleared at the end makes repeat calls cheap.
void DialerController::_resetButtonAnimation() {
    if (!shouldAnimateCallButton()) return;
    auto call = dialerView_ ? dialerView_->callButton() : nullptr;
    if (call) {
        call->setBackgroundColor(UXColor::systemGreenColor());
        call->removeAllAnimations();
        // Only an image view the button has made can hold an animation; asking the button for one would
        // make one, unplaced, over the handset the button draws itself.
        for (const auto& sub : call->subviews())
            if (kq::isKindOf<UXImageView>(*sub)) sub->removeAllAnimations();
        call->setUserInteractionEnabled(true);
        // The call animation faded everything around the button; bring it all back except the keys it owns.
        auto del = dialerView_->deleteButton();
        // The walk climbs to the top of the view hierarchy, so siblings outside the dialer view
        // also go back to full alpha. A view there that is meant to stay translucent would lose
        // its alpha here.
        for (auto ancestor = call->superview(); ancestor; ancestor = ancestor->superview())
            for (const auto& sub : ancestor->subviews())
                if (sub != call && sub != del) sub->setAlpha(1);
    }
    setBackgroundStyleAnimated(0, false);
    wantsCallButtonAnimation_ = false;
    KQLogDefault(PHDefaultLog(), "DialerAnimation: called");
}

// A number that starts with '+' is already international and passes unchanged. Others are worked
// out from the network and home country codes, and the input itself comes back when that changes
// nothing. An unknown network country is passed as an empty string.
std::string DialerController::_qualifyNumberIfNecessary(const std::string& number) {
    if (number.rfind('+', 0) == 0) return number;
    bool changed = false;
    std::string dialed = WXNumberToDial(number, WXNetworkCountryCode().value_or(""), WXHomeCountryCode(), {}, &changed);
    return changed ? dialed : number;
}

void DialerController::requestAudioServicesActivate() { setAudioServicesActivated(dialerType_ == 2 || !inCall()); }

// Takes effect later: playsSounds_ still holds its old value when this returns. The queued block
// keeps only a weak pointer, so it does nothing if the controller has gone by then.
void DialerController::setAudioServicesActivated(bool on) {
    // After the current event, even when already on the main queue.
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    KQQueue::main()->async([weak, on] {
        if (auto strong = weak.lock()) strong->playsSounds_ = on;
    });
}

bool DialerController::inCall() const { return WXCallCenter::sharedInstance()->currentCallCount() != 0; }

void DialerController::setBackgroundStyleAnimated(int64_t style, bool animated) {
    // Asking for the current style again starts no new animation, which matters because each
    // appended key requests the keypad style.
    if (style == backgroundStyle_) return;
    backgroundStyle_ = style;
    auto apply = [style] { UXApplication::sharedApplication()->_setBackgroundStyle(style); };
    if (animated) UXView::animateWithDuration(0.5, apply);
    else apply();
}

// Appending and replacing.

void DialerController::phonePadAppendString(UXView& pad, const std::string& text) {
    phonePadAppendStringPlayDTMFTone(pad, text, dialerType_ == 2);
}

// The text goes into the field first, then the tone follows for its first byte only; a longer
// string still sounds one key. Empty text is ruled out before text[0] is read.
void DialerController::phonePadAppendStringPlayDTMFTone(UXView&, const std::string& text, bool tone) {
    appendString(text, false);
    if (tone && !text.empty()) {
        KQLogDefault(PHDefaultLog(), "Will play DTMF tone due to string being appended (%@)", text);
        playDTMFToneForKey(static_cast<uint8_t>(text[0]));
    }
}

// Common path for typed keys and for restoring a number. Typing forgets the saved redial number,
// since a new number has been started; restoreLastDialedNumber passes true so the number it is
// putting back is not erased.
void DialerController::appendString(const std::string& text, bool suppressClearingDialedNumber) {
    auto lcd = lcdView();
    if (!lcd) return;
    // Must be read before the insertion. An empty field beforehand makes the name update at once;
    // otherwise it waits for the lookup delay.
    std::string before = lcd->text();
    lcd->insertStringAtCurrentPosition(text);
    std::string after = lcd->text();
    // A comma or semicolon standing alone is judged as '*' or '#' for the call button. Only this
    // local copy changes; the field keeps what was inserted. "1," is not alone and is passed on as
    // it is.
    if (after == ",") after = "*";
    else if (after == ";") after = "#";
    updateCallButtonEnabledState(after, before.empty());
    calledNumber_ = false;
    if (!suppressClearingDialedNumber) setLastDialedNumber(std::nullopt);
    setBackgroundStyleAnimated(kKeypadBackgroundStyle, true);
}

void DialerController::performCharacterAddAction(const std::string& text) {
    auto view = dialerView();
    if (view) phonePadAppendStringPlayDTMFTone(*view, text, false);
}

// Swaps the last character for the given text. If the whole field is then a lone ',' or ';', the
// field itself is rewritten as '*' or '#' and the button state follows; any other text returns
// early and stays as inserted.
void DialerController::phonePadReplaceLastDigitWithString(UXView&, const std::string& text) {
    auto lcd = lcdView();
    if (!lcd) return;
    lcd->insertStringAtCurrentPosition(text, true);
    std::string now = lcd->text();
    std::string shown = now == "," ? "*" : now == ";" ? "#" : "";
    if (shown.empty()) return;
    lcd->setTextNeedsFormat(shown, true);
    updateCallButtonEnabledState(shown, false);
}

// Deleting.

void DialerController::deleteOneCharacter() {
    // Shared by single deletes and the repeat. Editing the number makes it a new one, so it no
    // longer counts as called and the saved redial number is dropped, though setLastDialedNumber
    // ignores that during a call.
    auto lcd = lcdView();
    if (!lcd) return;
    lcd->deleteCharacter();
    updateCallButtonEnabledState(lcd->text(), false);
    calledNumber_ = false;
    setLastDialedNumber(std::nullopt);
}

void DialerController::phonePadDeleteLastDigit(UXView&) { deleteOneCharacter(); }

void DialerController::performDeleteAction() {
    // Stopping the timers first ends the wait begun by the touch down; otherwise a short tap would
    // start repeating 0.6 seconds later with no finger on the key.
    _stopDeleteTimer();
    deleteOneCharacter();
}

void DialerController::_deleteButtonDown(UXControl&) {
    // Each press starts with the flag cleared, so its release can tell whether this press has
    // already repeated.
    didDeleteRepeat_ = false;
    _stopDeleteTimer();
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    deleteStartTimer_ = KQTimer::scheduledTimer(kDeleteRepeatDelay, false, [weak](const KQTimerRef&) {
        if (auto strong = weak.lock()) strong->startDeleteTimer();
    });
}

void DialerController::startDeleteTimer() {
    deleteStartTimer_ = nullptr;
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    deleteTimer_ = KQTimer::scheduledTimer(kDeleteRepeatInterval, true, [weak](const KQTimerRef&) {
        if (auto strong = weak.lock()) strong->deleteRepeat();
    });
    // The first deletion happens at once instead of after another interval. deleteTimer_ has to be
    // set before this call: with one character left, deleteRepeat empties the field and stops the
    // timer, and a timer stored afterwards would go on firing.
    deleteRepeat();
}

void DialerController::deleteRepeat() {
    deleteOneCharacter();
    auto lcd = lcdView();
    if (!lcd || lcd->text().empty()) _stopDeleteTimer();
    // Marks the press as used, so the release that follows does not delete one character more.
    didDeleteRepeat_ = true;
}

void DialerController::_deleteButtonClicked(UXControl&) {
    // Held for 0.5 seconds, the key never repeated and the release deletes one character; held for
    // 0.7, the repeat has already deleted some and the release only stops it.
    if (didDeleteRepeat_) _stopDeleteTimer();
    else performDeleteAction();
}

// Cancels both the initial wait and the repeat. Safe to call at any stage, since handles that are
// already null are skipped.
void DialerController::_stopDeleteTimer() {
    if (deleteStartTimer_) deleteStartTimer_->invalidate();
    if (deleteTimer_) deleteTimer_->invalidate();
    deleteStartTimer_ = deleteTimer_ = nullptr;
}

// Call-button state and name.

void DialerController::updateCallButtonEnabledState(const std::string& text, bool updateNameNow) {
    // Any pending lookup is dropped first, so the name is looked up for the latest text. lcdView()
    // comes before the read of dialerView_ because it may be what loads the view.
    stopLookupTimer();
    auto lcd = lcdView();
    if (auto call = dialerView_ ? dialerView_->callButton() : nullptr) {
        // A valid number for the network's country sets the charge to -0.3. Otherwise it returns
        // to 0, but only if it is not there already, so typing a number that is not yet valid does
        // not set it again on every key.
        if (TNIsValidPhoneNumberForCountry(text, WXNetworkCountryCode().value_or(""))) call->setCharge(-0.3);
        else if (std::fabs(call->charge()) >= std::numeric_limits<float>::epsilon()) call->setCharge(0);
    }
    // An empty field updates the name immediately, so the name is not left to the delay after the
    // last digit is deleted.
    if (updateNameNow || !lcd || lcd->text().empty()) {
        _updateName();
        return;
    }
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    lookupTimer_ = KQTimer::scheduledTimer(kNameLookupDelay, false, [weak](const KQTimerRef&) {
        if (auto strong = weak.lock()) {
            strong->lookupTimer_ = nullptr;
            strong->_updateName();
        }
    });
}

void DialerController::stopLookupTimer() {
    if (lookupTimer_) lookupTimer_->invalidate();
    lookupTimer_ = nullptr;
}

void DialerController::dialerViewTextDidChange(PHAbstractDialerView& view) {
    // Reports from a view that loadView has since replaced are ignored.
    if (&view != dialerView_.get()) return;
    updateCallButtonEnabledState(view.lcdView() ? view.lcdView()->text() : "", true);
    if (shouldHideDeleteButtonWhenEmpty_) showOrHideDeleteButton();
}

bool DialerController::digitsEntered() {
    auto lcd = lcdView();
    return lcd && !lcd->text().empty();
}

void DialerController::setShouldHideDeleteButtonWhenEmpty(bool hide) {
    shouldHideDeleteButtonWhenEmpty_ = hide;
    if (hide) showOrHideDeleteButton();
}

// Makes the delete key visible exactly when the field has text. The earlier state is read before
// it is changed so that the notice below goes out only on the step from visible to hidden, and
// only for type 1.
void DialerController::showOrHideDeleteButton() {
    auto view = dialerView();
    if (!view || !view->deleteButton()) return;
    bool hide = !digitsEntered();
    bool wasHidden = view->deleteButton()->isHidden();
    view->deleteButton()->setHidden(hide);
    // Once per hide: the car-screen dialer moves its focus away from the key.
    if (hide && !wasHidden && dialerType_ == 1)
        KQNotificationCenter::defaultCenter().postNotificationName(kPHDashloDeleteButtonHideNotification,
                                                                   view->deleteButton().get());
}

// Calls.

WXCallProviderManagerRef DialerController::callProviderManager() {
    if (!callProviderManager_) callProviderManager_ = WXCallProviderManager::init();
    return callProviderManager_;
}

PCContactStoreRef DialerController::contactStore() {
    // A store handed over at setup is kept; the suggested one is created on first need when none
    // was given.
    if (!contactStore_) contactStore_ = PCContactStoreRingset::suggestedContactStore();
    return contactStore_;
}

// Worked out from the phone's own number and then kept. While that number is unavailable the hint
// stays empty, and each later call tries again.
const std::optional<std::string>& DialerController::phoneNumberPrefixHint() {
    if (!phoneNumberPrefixHint_)
        if (auto own = WXCopyMobileSubscriberNumber())
            phoneNumberPrefixHint_ = KQPhoneNumberDialingPrefix(*own, WXCountryCodeForIncomingCall(true));
    return phoneNumberPrefixHint_;
}

// With an empty field the first press only brings back the last dialled number; a second press
// finds text there and dials it. The animation flag is set before dialling because dialWithRequest
// clears it when the request cannot be opened.
void DialerController::_callButtonPressed(UXControl&) {
    setBackgroundStyleAnimated(kKeypadBackgroundStyle, true);
    if (digitsEntered()) {
        lcdView()->endEditing();
        wantsCallButtonAnimation_ = true;
        performCallActionForCallProvider(defaultCallProvider());
    } else {
        restoreLastDialedNumber();
    }
}

void DialerController::performCallActionForCallProvider(const WXCallProviderRef& provider, bool video) {
    performCallActionForCallProviderVideoSenderIdentity(provider, video, selectedSenderIdentity_);
}

void DialerController::performCallActionForCallProviderVideoSenderIdentity(const WXCallProviderRef& provider,
                                                                           bool video,
                                                                           const WXSenderIdentityRef& identity) {
    auto lcd = lcdView();
    std::string text = lcd ? lcd->text() : "";
    if (text.empty()) return;
    // Saved before the other checks, so the text can be brought back for redial even when it turns
    // out to be a field-test code or there is no provider.
    setLastDialedNumber(text);
    std::string compact;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    // The field-test check gets the text without whitespace and, if it matches, ends the action
    // before any request is built. The dial request further down uses the text as displayed.
    if (launchFieldTestIfNeeded(compact)) return;
    if (!provider) return;
    if (!provider->supportsHandleType(WXHandleType::PhoneNumber)) {
        // No request can carry a phone number to this provider: nothing is opened and the display keeps its state.
        KQLogError(PHDefaultLog(), "Could not perform dial request, the call provider takes no phone numbers");
        return;
    }
    auto request = WXDialRequest::initWithProvider(provider);
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, text));
    request->setOriginatingUIType(1);
    // Dial assist is requested only for providers other than the telephony one.
    request->setPerformDialAssist(!provider->isTelephonyProvider());
    request->setPerformLocalDialAssist(false);
    request->setVideo(video);
    if (identity) request->setLocalSenderIdentityAccountUUID(identity->accountUUID());
    dialWithRequest(request);
}

// Final step for both numbers and voicemail. Setting calledNumber_ lets _clearDisplayIfNecessary
// wipe the field when the application goes inactive or the view disappears; the next typed or
// deleted character sets it back to false.
void DialerController::dialWithRequest(const WXDialRequestRef& request) {
    KQLogDefault(PHDefaultLog(), "%@", request->description());
    calledNumber_ = true;
    auto url = request->URL();
    if (!url) {
        KQLogError(PHDefaultLog(), "Could not open URL: %@ for DialRequest: %@", std::string("(null)"),
                   request->description());
        wantsCallButtonAnimation_ = false;
        return;
    }
    std::weak_ptr<DialerController> weak = std::static_pointer_cast<DialerController>(shared_from_this());
    // Opening finishes later, so the callback holds the controller weakly but keeps copies of the
    // URL and request for its log line. On failure it drops the animation flag; on success the
    // flag stays for the later reset.
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(
        *url, {}, [weak, url = *url, request](bool success) {
            if (success) return;
            KQLogError(PHDefaultLog(), "Could not open URL: %@ for DialRequest: %@", url.absoluteString(),
                       request->description());
            if (auto strong = weak.lock()) strong->wantsCallButtonAnimation_ = false;
        });
}

// Voicemail goes through the telephony provider and carries no handle: the dial type alone marks
// the destination.
void DialerController::_dialVoicemail() {
    auto provider = callProviderManager()->telephonyProvider();
    if (!provider) {
        KQLogError(PHDefaultLog(), "Could not perform dial request, the voicemail call provider is nil.");
        return;
    }
    auto request = WXDialRequest::initWithProvider(provider);
    request->setDialType(WXDialType::Voicemail);
    if (selectedSenderIdentity_) request->setLocalSenderIdentityAccountUUID(selectedSenderIdentity_->accountUUID());
    dialWithRequest(request);
}

// Holding the key at index 0 dials voicemail only when the field contains exactly one character.
// Decoding one character and comparing i with the size counts characters rather than bytes: "1"
// ends at 1 of 1 and dials, "12" stops at 1 of 2 and does not.
void DialerController::phonePadDialerCharacterButtonWasHeld(UXView&, int64_t index) {
    auto lcd = lcdView();
    if (index != 0 || !lcd) return;
    std::string text = lcd->text();
    size_t i = 0;
    if (!text.empty()) nextCharacter(text, i);
    if (!text.empty() && i == text.size()) _dialVoicemail();
}

// Some strings dial themselves as soon as their last key is released. Type 2 is left out, so
// digits keyed during a call do not start another. The field is emptied last because
// performCallActionForCallProvider reads the number from it.
void DialerController::phonePadKeyUp(UXView&, char16_t key) {
    if (dialerType_ == 2) return;
    auto lcd = lcdView();
    if (!lcd || !shouldStringAutoDialGivenLastChar(lcd->text(), key)) return;
    auto provider = callProviderManager()->telephonyProvider();
    if (provider) performCallActionForCallProvider(provider);
    else KQLogError(PHDefaultLog(), "Could not perform dial request, the telephony call provider is nil.");
    lcd->setTextNeedsFormat("", false);
}

// The last dialled number.

std::optional<std::string> DialerController::lastDialedNumber() {
    // The flag is separate from the value because having no saved number is a valid result too;
    // without it, an empty cache would read the preferences again on every call.
    if (!loadedLastDialedNumberCache_) {
        loadedLastDialedNumberCache_ = true;
        KQValue value = PHPreferencesGetValueInDomain(PHDialerSavedNumberKey, WXBundleIdentifierCallwrightApplication);
        if (value.isString()) lastDialedNumberCache_ = value.stringValue();
        KQLogDefault(PHDefaultLog(), "Loaded last dialed number from defaults as %@",
                     lastDialedNumberCache_.value_or("(null)"));
    }
    return lastDialedNumberCache_;
}

// Nothing is saved or erased during a call, so digits keyed into a menu leave the redial number
// alone. Passing nullopt erases it.
void DialerController::setLastDialedNumber(const std::optional<std::string>& number) {
    if (inCall()) {
        KQLogDefault(PHDefaultLog(), "Not saving dialed number (%@) for redial because we are in a call",
                     number.value_or("(null)"));
        return;
    }
    // Going through lastDialedNumber() loads the stored value first. Comparing with an unloaded,
    // empty cache would make a request to erase look like no change and leave the old number in
    // the preferences.
    auto current = lastDialedNumber();
    if (current == number) return;
    KQLogDefault(PHDefaultLog(), "Setting last dialed number from %@ to %@", current.value_or("(null)"),
                 number.value_or("(null)"));
    PHPreferencesSetValueInDomain(PHDialerSavedNumberKey, number ? KQValue(*number) : KQValue(),
                                  WXBundleIdentifierCallwrightApplication);
    lastDialedNumberCache_ = number;
}

// Only fills the field; dialling takes another press. Nothing is restored during a call or when no
// number is saved.
void DialerController::restoreLastDialedNumber() {
    bool calling = inCall();
    auto number = lastDialedNumber();
    if (!calling && number && !number->empty()) {
        KQLogDefault(PHDefaultLog(), "Updating visible number to saved redialed number: %@", *number);
        appendString(*number, true);
        _updateName();
        return;
    }
    KQLogDefault(PHDefaultLog(),
                 "Not updating visible number to saved redialed number because we are in call (%d) or we don't have "
                 "a redialed number saved (%d)",
                 calling ? 1 : 0, number && !number->empty() ? 0 : 1);
}

void DialerController::_clearDisplayIfNecessary() {
    // Wipes a number that was dialled or is left over during a call and keeps one still being
    // typed. Testing isViewLoaded() first keeps lcdView() from building a view just to clear it.
    // The saved redial number is not touched.
    if (!isViewLoaded() || !(calledNumber_ || inCall())) return;
    if (auto lcd = lcdView()) lcd->setTextNeedsFormat("", false);
    _updateName();
}

// Pasting.

DialerContactResult DialerController::contactResultForPhoneNumber(const std::string& number) {
    return PHContactResultForPhoneNumber(contactStore(), number, phoneNumberPrefixHint());
}

// Looks the number up twice, first completed with the prefix hint and then as typed. An empty
// number or missing store gives an empty result, and a failed fetch counts as no match.
DialerContactResult PHContactResultForPhoneNumber(const PCContactStoreRef& store, const std::string& number,
                                                  const std::optional<std::string>& prefixHint) {
    DialerContactResult result;
    if (number.empty() || !store) return result;
    auto formatter = PCContactFormatter::init();
    auto keys = PCContactFormatter::descriptorForRequiredKeysForStyle(formatter->style());
    keys.push_back(PCContactPhoneNumbersKey);
    auto matching = [&](const std::string& wanted) {
        KQErrorRef error;
        return store
            ->unifiedContactsMatchingPredicateKeysToFetchError(
                PCContactPredicate::predicateForContactsMatchingPhoneNumber(PCPhoneNumber{wanted}), keys, &error)
            .value_or(std::vector<PCContactRef>{});
    };
    // A local number typed without its area code is first the phone's own area's line.
    const std::string country = WXCountryCodeForIncomingCall(true);
    std::string best = number;
    if (prefixHint)
        if (auto whole = KQPhoneNumberWithDialingPrefix(number, *prefixHint, country)) {
            result.contacts = matching(*whole);
            best = *whole;
        }
    // Matches for the completed number keep their place at the front, and contacts already listed
    // are skipped by identifier. If the first search finds A and B and this one finds B and C, the
    // result is A, B, C, and A supplies the name and label.
    for (const auto& contact : matching(number)) {
        bool listed = std::any_of(result.contacts.begin(), result.contacts.end(),
                                  [&](const PCContactRef& c) { return c->identifier() == contact->identifier(); });
        if (!listed) result.contacts.push_back(contact);
    }
    if (result.contacts.empty()) return result;
    const auto& first = *result.contacts.front();
    result.localizedName = formatter->stringFromContact(first);
    // Searches the first contact's numbers for the completed form, then for the typed one, and
    // takes the label of the first that is alike. Without a prefix hint both forms are the same.
    for (const std::string& wanted : {best, number})
        if (!result.contactLabel)
            for (const auto& entry : first.phoneNumbers())
                if (KQPhoneNumberIsLike(entry.value.stringValue, wanted, country)) {
                    result.contactLabel = entry.label;
                    break;
                }
    return result;
}

// Puts pasted text into the field as a dialable number and picks the name to show with it: the
// quoted original text, a known contact, or a substitute name if there is one.
void DialerController::dialerViewStringWasPasted(PHAbstractDialerView& view, const std::string& pasted) {
    if (&view != dialerView_.get()) return;
    auto lcd = view.lcdView();
    if (!lcd) return;
    bool lettersConverted = false;
    std::string number = filteredPastedNumber(KDCreateASCIINumericStringFromString(pasted), &lettersConverted);
    auto result = contactResultForPhoneNumber(number);
    // Text with letters that matches no contact keeps its original wording in quotes as the name,
    // because the digits alone would no longer show what was pasted.
    if (lettersConverted && result.contacts.empty()) {
        std::string quoted = KQBundle::mainBundle()->localizedStringWithFormat("QUOTE_%@_QUOTE", "Dialer", pasted);
        lcd->setTextNeedsFormatNameLabel(number, true, quoted, std::nullopt);
        updateCallButtonEnabledState(number, false);
        return;
    }
    // Only a contact that is not a mere suggestion gives its name and label directly. For a
    // suggested contact or none, both are cleared first, and pseudoNameStringForDestinationID may
    // then provide a name.
    if (!result.contacts.empty() && !result.contacts.front()->isSuggested()) {
        lcd->setTextNeedsFormatNameLabel(number, true, result.localizedName, result.contactLabel);
    } else {
        lcd->setTextNeedsFormatNameLabel(number, true, std::nullopt, std::nullopt);
        if (auto name = pseudoNameStringForDestinationID(number)) lcd->setNameNumberLabel(name, std::nullopt, true);
    }
    updateCallButtonEnabledState(lcd->text(), false);
}
