#include "twinunlock/passcodescreen/XQPasscodeEntryViewController.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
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
    titleLabel_ = label({20, 90, width - 40, 30}, 22, 1);
    promptLabel_ = label({20, 130, width - 40, 66}, 17, 0);
    errorLabel_ = label({20, 200, width - 40, 44}, 15, 0);
    errorLabel_->setTextColor(UXColor::redColor());
    field_ = UXTextField::init();
    field_->setFrame({40, 252, width - 80, 44});
    field_->setSecureTextEntry(true);
    field_->setKeyboardType(UXKeyboardTypeNumberPad);
    field_->setTextAlignment(UXTextAlignment::Center);
    field_->setPlaceholder(text("PASSCODE_PLACEHOLDER"));
    auto self = std::static_pointer_cast<XQPasscodeEntryViewController>(shared_from_this());
    cancel_ = UXButton::buttonWithType(UXButtonType::System);
    cancel_->setFrame({40, 316, (width - 100) / 2, 44});
    cancel_->setTitleForState(text("CANCEL"), UXControlState::Normal);
    cancel_->addTargetActionForControlEvents(self, &XQPasscodeEntryViewController::cancelPressed, UXControlEvents::TouchUpInside);
    ok_ = UXButton::buttonWithType(UXButtonType::System);
    ok_->setFrame({60 + (width - 100) / 2, 316, (width - 100) / 2, 44});
    ok_->setTitleForState(text("OK"), UXControlState::Normal);
    ok_->addTargetActionForControlEvents(self, &XQPasscodeEntryViewController::okPressed, UXControlEvents::TouchUpInside);
    for (const auto& v : std::initializer_list<std::shared_ptr<UXView>>{titleLabel_, promptLabel_, errorLabel_, field_, cancel_, ok_})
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
    if (!isViewLoaded() || !titleLabel_) return;
    titleLabel_->setText(title_);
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
