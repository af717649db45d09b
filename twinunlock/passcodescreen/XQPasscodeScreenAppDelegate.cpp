#include "twinunlock/passcodescreen/XQPasscodeScreenAppDelegate.h"

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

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
    on_ = UXButton::buttonWithType(UXButtonType::System);
    on_->setFrame({20, 276, width - 40, 44});
    on_->setTitleForState(text("ONLY_REMOTE_UNLOCK_TURN_ON"), UXControlState::Normal);
    on_->addTargetActionForControlEvents(self, &XQUnlockSettingsViewController::onPressed, UXControlEvents::TouchUpInside);
    off_ = UXButton::buttonWithType(UXButtonType::System);
    off_->setFrame({20, 330, width - 40, 44});
    off_->setTitleForState(text("ONLY_REMOTE_UNLOCK_TURN_OFF"), UXControlState::Normal);
    off_->addTargetActionForControlEvents(self, &XQUnlockSettingsViewController::offPressed, UXControlEvents::TouchUpInside);
    for (const auto& v : std::initializer_list<std::shared_ptr<UXView>>{explanation, status_, on_, off_}) view()->addSubview(v);
    std::weak_ptr<UXLabel> label = status_;
    screen_->setStatusHandler([label](const std::string& status) {
        if (auto l = label.lock()) l->setText(status);
    });
}

void XQUnlockSettingsViewController::onPressed(UXControl&) { screen_->requestEnableOnlyRemoteUnlock(); }
void XQUnlockSettingsViewController::offPressed(UXControl&) { screen_->requestDisableOnlyRemoteUnlock(); }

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
