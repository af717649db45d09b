#include "twinunlock/passcodescreen/XQPasscodeScreenAppDelegate.h"

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"
#include "twinunlock/passcodescreen/XQPasscodeEntryViewController.h"

KQ_REGISTER_CLASS(XQUnlockSettingsViewController)
KQ_REGISTER_CLASS(XQPasscodeScreenAppDelegate)

namespace {
std::string text(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }
}  // namespace

std::shared_ptr<XQUnlockSettingsViewController> XQUnlockSettingsViewController::initWithScreen(
    std::shared_ptr<XQPasscodeScreen> screen) {
    auto page = std::shared_ptr<XQUnlockSettingsViewController>(new XQUnlockSettingsViewController());
    page->screen_ = std::move(screen);
    page->navigationItem()->setTitle(text("PAIRED_UNLOCK_TITLE"));
    return page;
}

void XQUnlockSettingsViewController::loadView() {
    UXViewController::loadView();
    const double width = view()->bounds().width();
    view()->setBackgroundColor(UXColor::whiteColor());
    auto explanation = UXLabel::initWithFrame({20, 100, width - 40, 88});
    explanation->setNumberOfLines(0);
    explanation->setText(text("ONLY_REMOTE_UNLOCK_EXPLANATION"));
    status_ = UXLabel::initWithFrame({20, 196, width - 40, 66});
    status_->setNumberOfLines(0);
    status_->setFont(UXFont::systemFontOfSize(15));
    status_->setText(screen_->status());
    auto self = std::static_pointer_cast<XQUnlockSettingsViewController>(shared_from_this());
    button_ = XQPasscodeSystemButton("", {20, 276, width - 40, 44});
    button_->addTargetActionForControlEvents(self, &XQUnlockSettingsViewController::pressed, UXControlEvents::TouchUpInside);
    for (const auto& v : std::initializer_list<std::shared_ptr<UXView>>{explanation, status_, button_}) view()->addSubview(v);
    std::weak_ptr<XQUnlockSettingsViewController> weak = self;
    screen_->setStatusHandler([weak](const std::string& status) {
        auto page = weak.lock();
        if (!page) return;
        page->status_->setText(status);
        page->refresh();
    });
    refresh();
}

void XQUnlockSettingsViewController::refresh() {
    if (!button_) return;
    button_->setTitleForState(text(screen_->isOnlyRemoteUnlockOn() ? "ONLY_REMOTE_UNLOCK_TURN_OFF" : "ONLY_REMOTE_UNLOCK_TURN_ON"),
                              UXControlState::Normal);
}

void XQUnlockSettingsViewController::pressed(UXControl&) {
    if (screen_->isOnlyRemoteUnlockOn()) screen_->requestDisableOnlyRemoteUnlock();
    else screen_->requestEnableOnlyRemoteUnlock();
}

std::shared_ptr<XQPasscodeScreenAppDelegate> XQPasscodeScreenAppDelegate::init() {
    return std::shared_ptr<XQPasscodeScreenAppDelegate>(new XQPasscodeScreenAppDelegate());
}

bool XQPasscodeScreenAppDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) {
    window_ = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
    std::weak_ptr<XQPasscodeScreenAppDelegate> weak = std::static_pointer_cast<XQPasscodeScreenAppDelegate>(shared_from_this());
    screen_ = XQPasscodeScreen::initWithPresenter([weak]() -> std::shared_ptr<UXViewController> {
        auto self = weak.lock();
        return self ? self->navigation_ : nullptr;
    });
    settings_ = XQUnlockSettingsViewController::initWithScreen(screen_);
    navigation_ = UXNavigationController::initWithRootViewController(settings_);
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    screen_->attach();
    return true;
}
