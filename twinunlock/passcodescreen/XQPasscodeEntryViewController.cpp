#include "twinunlock/passcodescreen/XQPasscodeEntryViewController.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XQPasscodeEntryViewController)

namespace {

std::string text(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

std::shared_ptr<UXLabel> label(GRRect frame, double size, int64_t lines) {
    auto made = UXLabel::initWithFrame(frame);
    made->setFont(UXFont::systemFontOfSize(size));
    made->setTextAlignment(UXTextAlignment::Center);
    made->setNumberOfLines(lines);
    return made;
}

void scrub(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

}  // namespace

std::shared_ptr<UXButton> XQPasscodeSystemButton(const std::string& title, GRRect frame) {
    auto button = UXButton::initWithFrame(frame);
    button->_setButtonType(UXButtonType::System);
    button->setTitleForState(title, UXControlState::Normal);
    return button;
}

std::shared_ptr<XQPasscodeEntryViewController> XQPasscodeEntryViewController::initWithTitlePrompt(std::string title,
                                                                                                 std::string prompt) {
    auto entry = std::shared_ptr<XQPasscodeEntryViewController>(new XQPasscodeEntryViewController());
    entry->title_ = std::move(title);
    entry->prompt_ = std::move(prompt);
    entry->navigationItem()->setTitle(entry->title_);
    return entry;
}

void XQPasscodeEntryViewController::loadView() {
    UXViewController::loadView();
    const double width = view()->bounds().width();
    view()->setBackgroundColor(UXColor::whiteColor());
    // The title stands in the navigation bar; the page opens with what it asks for.
    promptLabel_ = label({20, 90, width - 40, 66}, 17, 0);
    errorLabel_ = label({20, 160, width - 40, 44}, 15, 0);
    errorLabel_->setTextColor(UXColor::redColor());
    field_ = UXTextField::init();
    field_->setFrame({40, 212, width - 80, 44});
    field_->setSecureTextEntry(true);
    field_->setKeyboardType(UXKeyboardTypeNumberPad);
    field_->setTextAlignment(UXTextAlignment::Center);
    field_->setPlaceholder(text("PASSCODE_PLACEHOLDER"));
    // The field's own box, so it reads as a place to type even while empty.
    field_->layer()->setBorderWidth(1);
    field_->layer()->setBorderColor(UXColor::colorWithWhiteAlpha(0.78, 1));
    field_->layer()->setCornerRadius(8);
    auto self = std::static_pointer_cast<XQPasscodeEntryViewController>(shared_from_this());
    cancel_ = XQPasscodeSystemButton(text("CANCEL"), {40, 276, (width - 100) / 2, 44});
    cancel_->addTargetActionForControlEvents(self, &XQPasscodeEntryViewController::cancelPressed, UXControlEvents::TouchUpInside);
    ok_ = XQPasscodeSystemButton(text("OK"), {60 + (width - 100) / 2, 276, (width - 100) / 2, 44});
    ok_->addTargetActionForControlEvents(self, &XQPasscodeEntryViewController::okPressed, UXControlEvents::TouchUpInside);
    for (const auto& v : std::initializer_list<std::shared_ptr<UXView>>{promptLabel_, errorLabel_, field_, cancel_, ok_})
        view()->addSubview(v);
    refresh();
}

void XQPasscodeEntryViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    if (field_) field_->becomeFirstResponder();
}

void XQPasscodeEntryViewController::setPrompt(std::string prompt) {
    prompt_ = std::move(prompt);
    error_.reset();
    refresh();
}

void XQPasscodeEntryViewController::setErrorText(std::optional<std::string> text) {
    error_ = std::move(text);
    refresh();
}

void XQPasscodeEntryViewController::setEntryEnabled(bool enabled) {
    enabled_ = enabled;
    refresh();
}

void XQPasscodeEntryViewController::refresh() {
    if (!isViewLoaded() || !promptLabel_) return;
    promptLabel_->setText(prompt_);
    errorLabel_->setText(error_);
    errorLabel_->setHidden(!error_);
    ok_->setEnabled(enabled_);
}

std::string XQPasscodeEntryViewController::description() const {
    return KQFormat("<XQPasscodeEntryViewController %@%@>", prompt_, std::string(enabled_ ? "" : ", disabled"));
}

void XQPasscodeEntryViewController::okPressed(UXControl&) {
    if (!enabled_ || !field_) return;
    std::string typed = field_->text();
    field_->setText("");
    if (auto d = delegate_.lock()) d->passcodeEntryDidEnterPasscode(*this, typed);
    scrub(typed);
}

void XQPasscodeEntryViewController::cancelPressed(UXControl&) {
    if (field_) field_->setText("");
    if (auto d = delegate_.lock()) d->passcodeEntryDidCancel(*this);
}

bool XQPasscodeEntryViewController::_enter(const std::string& typed) {
    loadViewIfNeeded();
    if (!enabled_) return false;
    field_->setText(typed);
    ok_->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    return true;
}

void XQPasscodeEntryViewController::_cancel() {
    loadViewIfNeeded();
    cancel_->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
}
