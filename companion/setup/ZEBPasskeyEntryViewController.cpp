/*
 * Takes a passkey through a hidden text field and shows it in a row of separate positions. Every
 * text change arrives by notification and is copied to the pin view as digits and a length. At the
 * full length the page stops listening, hands the text to enteredPasskey, locks the field and
 * fades a spinner in over the digits. returnToPasskeyEntry reverses this for another attempt: it
 * clears the text, fades back and only then listens again.
 */
#include "companion/setup/ZEBPasskeyEntryViewController.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "companion/shell/ZEBLog.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"

// Each class registered here is made by its own factory further down.
KQ_REGISTER_CLASS(ZEBPinKeyView)
KQ_REGISTER_CLASS(ZEBPasskeyEntryViewController)

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

std::shared_ptr<UXLabel> whiteCentredLabel(double fontSize) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(XKTFontWithSize(fontSize));
    label->setTextColor(UXColor::whiteColor());
    label->setTextAlignment(UXTextAlignment::Center);
    return label;
}

constexpr double kEntryAnimationDuration = 0.25;

// The text cut into characters (UTF-8 sequences): pasted digits of other scripts take several bytes.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 0x35 ("5") is one byte, while 0xD9 shifted right by 5 is
        // 6, so two bytes. A byte that cannot start a character counts as one, which keeps the
        // loop moving forward.
        size_t n = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
        // Text cut off in the middle of a character must not move the index past its end.
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// ---- pin key view

std::shared_ptr<ZEBPinKeyView> ZEBPinKeyView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBPinKeyView>(new ZEBPinKeyView());
    view->_initWithFrame(frame);
    // Each position has a dash and a digit at the same index of the two vectors; setCodeLength and
    // layoutSubviews rely on both having expectedPinLength entries.
    for (int64_t i = 0; i < expectedPinLength; ++i) {
        auto dash = whiteCentredLabel(45);
        dash->setText(localized("EMPTY_DIGIT_DASH"));
        // Nothing typed yet: the dash alone marks the position, as setCodeLength(0) leaves it, so the
        // two are never drawn over each other.
        auto digit = whiteCentredLabel(36);
        view->addSubview(dash);
        view->addSubview(digit);
        view->dashLayers_.push_back(dash);
        view->digitLayers_.push_back(digit);
    }
    return view;
}

// Redraws every position from digits_, so setDigits has to come first. With "12" and length 2, the
// first two positions show 1 and 2 without dashes and the rest go back to a dash. A longer length
// is harmless, as the loop ends at expectedPinLength.
void ZEBPinKeyView::setCodeLength(int64_t length) {
    const std::vector<std::string> shown = characters(digits_);
    for (int64_t i = 0; i < expectedPinLength; ++i) {
        const auto& dash = dashLayers_[size_t(i)];
        const auto& digit = digitLayers_[size_t(i)];
        if (i < length) {
            dash->setText(localized("DIGIT_DASH"));
            dash->setHidden(true);
            digit->setText(size_t(i) < shown.size() ? shown[size_t(i)] : std::string());
        } else {
            dash->setText(localized("EMPTY_DIGIT_DASH"));
            dash->setHidden(false);
            digit->setText(std::string());
        }
    }
}

void ZEBPinKeyView::layoutSubviews() {
    // A throwaway label is measured so that every position gets the same frame, whatever text it
    // shows at the moment.
    auto prototype = whiteCentredLabel(45);
    prototype->setText(localized("DIGIT_DASH"));
    const GRSize size = prototype->sizeThatFits({1e6, 1e6});
    const double slot = std::floor(bounds().width() / double(expectedPinLength));
    for (int64_t i = 0; i < expectedPinLength; ++i) {
        // Centres the frame in its slot. With slots of 54 and a label 21 wide, position 2 starts
        // at 108 + 16 = 124.
        const GRRect frame{slot * double(i) + std::floor((slot - size.width) / 2), 0, size.width, size.height};
        dashLayers_[size_t(i)]->setFrame(frame);
        digitLayers_[size_t(i)]->setFrame(frame);
    }
}

// ---- page

std::shared_ptr<ZEBPasskeyEntryViewController> ZEBPasskeyEntryViewController::init() {
    // The object must be in a shared_ptr before _initPasskeyEntry runs, since that calls
    // shared_from_this; a constructor could not do this work.
    auto page = std::shared_ptr<ZEBPasskeyEntryViewController>(new ZEBPasskeyEntryViewController());
    page->_initPasskeyEntry();
    return page;
}

void ZEBPasskeyEntryViewController::_initPasskeyEntry() {
    pinKeyView_ = ZEBPinKeyView::initWithFrame({});
    passkeyField_ = UXTextField::init();
    passkeyField_->setTextColor(UXColor::whiteColor());
    passkeyField_->setFont(XKTFontWithSize(20));
    passkeyField_->setDelegate(std::static_pointer_cast<UXTextFieldDelegate>(
        std::static_pointer_cast<ZEBPasskeyEntryViewController>(shared_from_this())));
    passkeyField_->setSecureTextEntry(true);
    passkeyField_->setKeyboardType(UXKeyboardTypeNumberPad);
    // The field only collects input and feeds the notifications; what the user sees is drawn by
    // pinKeyView_.
    passkeyField_->setHidden(true);
    instructionLabel_ = whiteCentredLabel(20);
    instructionLabel_->setNumberOfLines(0);
    std::string instructions = localized("PINKEY_INSTRUCTIONS_%@");
    // Only the first placeholder is filled in; a translation without one is shown unchanged.
    if (auto at = instructions.find("%@"); at != std::string::npos)
        instructions.replace(at, 2, localized("ORVANE_WATCH_ALL_STRING"));
    instructionLabel_->setText(instructions);
    activityView_ = UXActivityIndicatorView::initWithFrame({0, 0, 20, 20});
    activityView_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    // The spinner and the pin view share one place, so their alphas are kept opposite: one is at 0
    // when the other is at 1.
    activityView_->setAlpha(0);
}

ZEBPasskeyEntryViewController::~ZEBPasskeyEntryViewController() { stopObservingTextChanges(); }

void ZEBPasskeyEntryViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->addSubview(instructionLabel_);
    view()->addSubview(passkeyField_);
    view()->addSubview(pinKeyView_);
    view()->addSubview(activityView_);
}

void ZEBPasskeyEntryViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    passkeyField_->becomeFirstResponder();

    // Paired with the stop in viewDidDisappear; the observing_ flag makes a repeated call
    // harmless.
    observeTextChanges();
}

// A page pushed before it is in a window cannot take the keyboard while it appears: it takes it once on screen.
void ZEBPasskeyEntryViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    if (!passkeyField_->isFirstResponder()) passkeyField_->becomeFirstResponder();

}

void ZEBPasskeyEntryViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    stopObservingTextChanges();
}

// Stacks everything from the measured instruction height. At width 320 with text 48 high, the text
// ends at 128 and the pins start at 158, 270 wide. A 20 wide spinner sits at x 150 on the same
// line.
void ZEBPasskeyEntryViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    const double width = view()->bounds().width();
    const double labelHeight = instructionLabel_->sizeThatFits({width - 36, 1e6}).height;
    instructionLabel_->setFrame({18, 80, width - 36, labelHeight});
    const double below = instructionLabel_->frame().maxY() + 30;
    passkeyField_->setFrame({18, below, width - 36, 50});
    pinKeyView_->setFrame({25, below, width - 50, 50});
    const GRSize spinner = activityView_->sizeThatFits({});
    activityView_->setFrame({std::floor((width - spinner.width) / 2), pinKeyView_->frame().y(), spinner.width, spinner.height});
}

void ZEBPasskeyEntryViewController::observeTextChanges() {
    if (observing_) return;
    observing_ = true;
    std::weak_ptr<ZEBPasskeyEntryViewController> weak =
        std::static_pointer_cast<ZEBPasskeyEntryViewController>(shared_from_this());
    // Limited to this page's own field, so typing in other fields is not reported. The weak
    // capture keeps the notification centre from holding the page alive.
    textObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, passkeyField_.get(), nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->textDidChange();
        });
}

void ZEBPasskeyEntryViewController::stopObservingTextChanges() {
    if (!observing_) return;
    observing_ = false;
    KQNotificationCenter::defaultCenter().removeObserver(textObserver_);
    textObserver_.reset();
}

void ZEBPasskeyEntryViewController::textDidChange() {
    const std::string text = passkeyField_->text();
    const auto length = int64_t(characters(text).size());
    pinKeyView_->setDigits(text);
    pinKeyView_->setCodeLength(length);
    // Logs the number of characters, not the passkey itself.
    KQLogDefault(zeb_log(), "Passkey entry changed: %d digits", length);
    // Anything but the exact length ends here, including the empty text set by
    // returnToPasskeyEntry.
    if (length != ZEBPinKeyView::expectedPinLength) return;
    // Stopped before the passkey is handed over, so later changes to the field cannot submit it a
    // second time.
    stopObservingTextChanges();
    enteredPasskey(text);
    KQLogDefault(zeb_log(), "Passkey entered (%d digits)", length);
    passkeyField_->resignFirstResponder();
    passkeyField_->setEnabled(false);
    // Copies of the two pointers let the animation block work without capturing the page.
    auto spinner = activityView_;
    auto pins = pinKeyView_;
    UXView::animateWithDuration(kEntryAnimationDuration, [spinner, pins] {
        spinner->startAnimating();
        spinner->setAlpha(1);
        pins->setAlpha(0);
    });
    if (auto cancel = navigationItem()->rightBarButtonItem()) cancel->setEnabled(false);
}

void ZEBPasskeyEntryViewController::returnToPasskeyEntry() {
    passkeyField_->setText(std::string());
    // Called directly because the observer was removed when the full passkey came in, so no
    // notification would reset the positions to dashes.
    textDidChange();
    auto spinner = activityView_;
    auto pins = pinKeyView_;
    std::weak_ptr<ZEBPasskeyEntryViewController> weak =
        std::static_pointer_cast<ZEBPasskeyEntryViewController>(shared_from_this());
    UXView::animateWithDuration(
        kEntryAnimationDuration,
        [spinner, pins] {
            spinner->setAlpha(0);
            pins->setAlpha(1);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Listening and typing resume once the fade is over. The field is enabled before it
            // asks for the keyboard, having been disabled on entry.
            self->observeTextChanges();
            self->activityView_->stopAnimating();
            self->passkeyField_->setEnabled(true);
            self->passkeyField_->becomeFirstResponder();
        });
}
