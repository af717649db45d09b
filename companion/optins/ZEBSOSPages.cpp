#include "companion/optins/ZEBSOSPages.h"

#include <cmath>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/onboarding/KQPrivacySplashPresenter.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/sos/SOSFallDetection.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBSOSController)
KQ_REGISTER_CLASS(ZEBLegacySOSController)

namespace {

constexpr const char kTessanTable[] = "SOSSettings-Tessan";

// One registration per statement: joined by &&, GCC's release build took the
// second's temporary texts for unset.
const bool registeredSOSPage =
    ZEBRegisterOptinPage<ZEBSOSController>("ZEBSOSController",
                                           {ZEBOptinAutomationShape::Buttons, "", "",
                                            {{QDRZizaziSuggestedChoiceButton, "", QDRZizaziNextView},
                                             {QDRZizaziAboutButton, "ZEBAboutTextViewController", QDRZizaziDefaultView}}},
                                           "SOS view controller.  Inherits from OptinViewController",
                                           [] { return ZEBSOSController::controllerNeedsToRun(); });
const bool registeredLegacySOSPage =
    ZEBRegisterOptinPage<ZEBLegacySOSController>("ZEBLegacySOSController",
                                                 {ZEBOptinAutomationShape::Buttons, "", "",
                                                  {{QDRZizaziSuggestedChoiceButton, "", QDRZizaziNextView},
                                                   {QDRZizaziAboutButton, "ZEBAboutTextViewController", QDRZizaziDefaultView}}},
                                                 "SOS view controller.  Inherits from OptinViewController",
                                                 [] { return ZEBLegacySOSController::controllerNeedsToRun(); });

bool activeWatchSupports(const char* capability) {
    auto watch = ZEBActiveDevice();
    return watch && watch->supportsCapability(capability);
}

UXImageRef appImage(const std::string& name) {
    return UXImage::imageNamedInBundleScale(name, nullptr, UXScreen::mainScreen()->scale());
}

std::shared_ptr<UXImageView> logoView(const std::string& name) {
    auto view = UXImageView::initWithImage(appImage(name));
    view->setClipsToBounds(true);
    view->setContentMode(UXViewContentMode::Center);
    return view;
}

double floorSingle(double value) { return std::floor(static_cast<float>(value)); }

// The privacy splash over the page; nothing is stored.
void presentPrivacySplash(const std::shared_ptr<KQObject>& page) {
    auto factory = ZEBOptinFrameworkObjectOf<KQPrivacySplashPresenter>(KQPrivacySplashPresenterClassName);
    auto presenter = factory ? factory->presenterForPrivacySplashWithIdentifier(ZEBSOSPrivacySplashIdentifier) : nullptr;
    if (!presenter) return;
    presenter->setDarkMode(true);
    presenter->setPresentingViewController(page);
    presenter->present();
}

}  // namespace

// ---- current page

std::shared_ptr<ZEBSOSController> ZEBSOSController::init() {
    auto page = std::shared_ptr<ZEBSOSController>(new ZEBSOSController());
    page->_initOptinPageWithStyle(32);
    page->spinner_ = UXActivityIndicatorView::initWithFrame({});
    page->spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    page->spinner_->setHidesWhenStopped(true);
    return page;
}

bool ZEBSOSController::controllerNeedsToRun() {
    if (!activeWatchSupports(ZEBCapabilityCurrentSOSPage)) return false;
    // Every framework class the page uses, so a missing one keeps the page out rather than failing on it.
    const bool utility = ZEBOptinFrameworkObjectOf<SOSUtilities>(SOSUtilitiesClassName) != nullptr;
    const bool manager = ZEBOptinFrameworkObjectOf<SOSFallDetectionManager>(SOSFallDetectionManagerClassName) != nullptr;
    const bool onboarding = ZEBOptinFrameworkObjectOf<KQPrivacySplashPresenter>(KQPrivacySplashPresenterClassName) != nullptr;
    return utility && manager && onboarding;
}

std::optional<std::string> ZEBSOSController::okayButtonTitle() {
    return ZEBOptinString("SOS_MODE_GETTING_STARTED_GET_STARTED");
}

double ZEBSOSController::okayButtonTopPadding() const { return XKTScreenValueGetRelevantValue({25, 120, 27, 27, 27}); }

void ZEBSOSController::viewDidLoad() {
    ZEBOptinViewController::viewDidLoad();
    scrollView_ = UXScrollView::initWithFrame({});
    // This toolkit's scroll views never adjust their insets by themselves.
    scrollView_->setScrollEnabled(true);
    view()->addSubview(scrollView_);
    logoImageView_ = logoView("SOS");
    scrollView_->addSubview(logoImageView_);

    bodyText_ = ZEBOptinString(activeWatchSupports(ZEBCapabilityCellularPlans) ? "SOS_MODE_GETTING_STARTED_DETAIL_CELLULAR"
                                                                               : "SOS_MODE_GETTING_STARTED_DETAIL_NON_CELLULAR",
                               kTessanTable);
    sosLabel_ = UXLabel::initWithFrame({});
    sosLabel_->setBackgroundColor(UXColor::clearColor());
    sosLabel_->setTextColor(UXColor::whiteColor());
    sosLabel_->setFont(XKTRegularFontWithSize(XKTScreenValueGetRelevantValue({26, 27.5, 27.5, 27.5, 27.5})));
    sosLabel_->setTextAlignment(UXTextAlignment::Center);
    sosLabel_->setNumberOfLines(0);
    bodyLabel_ = UXLabel::initWithFrame({});
    bodyLabel_->setBackgroundColor(UXColor::clearColor());
    bodyLabel_->setTextColor(UXColor::systemGrayColor());
    bodyLabel_->setFont(XKTRegularFontWithSize(16));
    bodyLabel_->setTextAlignment(UXTextAlignment::Center);
    bodyLabel_->setNumberOfLines(0);
    bodyLabel_->setText(bodyText_);
    learnMoreButton_ = UXButton::initWithFrame({});
    learnMoreButton_->setTitleForState(ZEBOptinString("SOS_LEARN_MORE"), UXControlState::Normal);
    learnMoreButton_->setTitleColorForState(XKTZizaziTintColor(), UXControlState::Normal);
    learnMoreButton_->titleLabel()->setFont(XKTRegularFontWithSize(16));
    std::weak_ptr<ZEBSOSController> weak = std::static_pointer_cast<ZEBSOSController>(shared_from_this());
    learnMoreButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->learnMoreButtonPressed();
        },
        UXControlEvents::TouchUpInside);
    for (const std::shared_ptr<UXView>& each :
         std::initializer_list<std::shared_ptr<UXView>>{sosLabel_, bodyLabel_, learnMoreButton_, spinner_})
        scrollView_->addSubview(each);
    if (okayButton()) scrollView_->addSubview(okayButton());

    auto utility = ZEBOptinFrameworkObjectOf<SOSUtilities>(SOSUtilitiesClassName);
    auto manager = ZEBOptinFrameworkObjectOf<SOSFallDetectionManager>(SOSFallDetectionManagerClassName);
    if (auto trigger = utility ? utility->tessanTriggersEmergencySOSNumber() : std::nullopt) {
        showFallDetection(*trigger, true);
        return;
    }
    spinner_->startAnimating();
    if (okayButton()) okayButton()->setEnabled(false);
    // An answer that never comes must not hold the page: after the time-out it shows the trigger off
    // and stores nothing; whichever comes first decides, the other changes nothing.
    KQQueue::main()->after(kEligibilityTimeout, [weak] {
        if (auto self = weak.lock()) self->showFallDetection(false, false);
    });
    if (!manager) return;
    manager->checkEligibilityForAutoEnableWithCompletion([weak](bool eligible) {
        KQQueue::main()->async([weak, eligible] {
            if (auto self = weak.lock()) self->showFallDetection(eligible, true);
        });
    });
}

void ZEBSOSController::showFallDetection(bool enabled, bool store) {
    if (decided_) return;
    decided_ = true;
    spinner_->stopAnimating();
    if (okayButton()) okayButton()->setEnabled(true);
    std::string title;
    std::string body;
    if (enabled) {
        tessanLogoImageView_ = logoView("FallDetectIcon-Tessan");
        scrollView_->addSubview(tessanLogoImageView_);
        body = bodyText_ + ZEBOptinString("SOS_MODE_TESSAN_ENABLED", kTessanTable);
        title = ZEBOptinString("SOS_TESSAN_MODE_GETTING_STARTED_TITLE", kTessanTable);
    } else {
        body = bodyText_ + ZEBOptinString("SOS_MODE_TESSAN_DISABLED", kTessanTable);
        title = ZEBOptinString("SOS_MODE_GETTING_STARTED_TITLE");
    }
    bodyText_ = body;
    sosLabel_->setText(title);
    bodyLabel_->setText(bodyText_);
    if (store)
        if (auto utility = ZEBOptinFrameworkObjectOf<SOSUtilities>(SOSUtilitiesClassName))
            utility->setTessanTriggersEmergencySOS(enabled);
    view()->setNeedsLayout();
}

void ZEBSOSController::viewDidLayoutSubviews() {
    ZEBOptinViewController::viewDidLayoutSubviews();
    if (!scrollView_) return;
    const GRRect bounds = view()->bounds();
    const double width = bounds.size.width;
    const GRSize logo = logoImageView_->sizeThatFits({0, 0});
    auto navigation = navigationController();
    const double top = navigation ? navigation->navigationBar()->frame().maxY() : 0;
    double logoBottom;
    if (tessanLogoImageView_) {
        const double iconX = floorSingle((width - 9) / 2);
        tessanLogoImageView_->setFrame({iconX, top + 10, logo.width, logo.height});
        logoImageView_->setFrame({iconX - (logo.width + 9), top + 10, logo.width, logo.height});
        logoBottom = tessanLogoImageView_->frame().maxY();
    } else {
        logoImageView_->setFrame({floorSingle((width - logo.width) / 2), top + 10, logo.width, logo.height});
        logoBottom = logoImageView_->frame().maxY();
    }
    const double margin = XKTScreenValueGetRelevantValue({20, 21, 38, 38, 38});
    const double textWidth = width - 2 * margin;
    sosLabel_->setFrame({margin, logoBottom + 4, textWidth, sosLabel_->sizeThatFits({textWidth, 1e6}).height});
    bodyLabel_->setFrame(
        {margin, sosLabel_->frame().maxY() + 5, textWidth, bodyLabel_->sizeThatFits({textWidth, 1e6}).height});
    const double bodyBottom = bodyLabel_->frame().maxY();
    double okBottom = bodyBottom;
    if (auto ok = okayButton()) {
        const double side = XKTScreenValueGetRelevantValue({16, 44, 64, 64, 64});
        const double okWidth = width - 2 * side;
        ok->setFrame({side, bodyBottom + 80, okWidth, ok->sizeThatFits({okWidth, 1e6}).height});
        okBottom = ok->frame().maxY();
    }
    const GRSize more = learnMoreButton_->sizeThatFits({0, 0});
    learnMoreButton_->setFrame({floorSingle((width - more.width) / 2), bodyBottom + 10, more.width, more.height});
    const GRSize spin = spinner_->frame().size;
    const double spinCentreY = learnMoreButton_->frame().maxY() + XKTScreenValueGetRelevantValue({25, 40, 27, 27, 27});
    spinner_->setFrame(
        {learnMoreButton_->frame().midX() - spin.width / 2, spinCentreY - spin.height / 2, spin.width, spin.height});
    scrollView_->setContentSize({width, okBottom + 50});
    scrollView_->setFrame(bounds);
}

void ZEBSOSController::okayButtonPressed() { finish(); }

void ZEBSOSController::learnMoreButtonPressed() { presentPrivacySplash(shared_from_this()); }

// ---- legacy page

std::shared_ptr<ZEBLegacySOSController> ZEBLegacySOSController::init() {
    auto page = std::shared_ptr<ZEBLegacySOSController>(new ZEBLegacySOSController());
    page->_initOptinPageWithStyle(74);
    return page;
}

bool ZEBLegacySOSController::controllerNeedsToRun() {
    if (!activeWatchSupports(ZEBCapabilityLegacySOSPage)) return false;
    return ZEBOptinFrameworkObjectOf<KQPrivacySplashPresenter>(KQPrivacySplashPresenterClassName) != nullptr;
}

std::optional<std::string> ZEBLegacySOSController::titleString() {
    return ZEBOptinString("SOS_MODE_GETTING_STARTED_TITLE");
}

std::optional<std::string> ZEBLegacySOSController::detailString() {
    return ZEBOptinString(activeWatchSupports(ZEBCapabilitySOSMedicalContacts)
                              ? "SOS_MODE_GETTING_STARTED_DETAIL"
                              : "SOS_MODE_GETTING_STARTED_DETAIL_NO_MEDICAL_CONTACTS");
}

std::optional<std::string> ZEBLegacySOSController::imageResource() {
    return ZEBDeviceAssetPath(watchTextLayoutIsRightToLeft() ? "Screen-SOS-RTL" : "Screen-SOS");
}

std::optional<std::string> ZEBLegacySOSController::suggestedButtonTitle() {
    return ZEBOptinString("SOS_MODE_GETTING_STARTED_GET_STARTED");
}

std::optional<std::string> ZEBLegacySOSController::alternateButtonTitle() { return ZEBOptinString("SOS_LEARN_MORE"); }

void ZEBLegacySOSController::suggestedButtonPressed() { finish(); }

void ZEBLegacySOSController::alternateButtonPressed() { presentPrivacySplash(shared_from_this()); }

void ZEBLegacySOSController::viewDidLoad() {
    ZEBOptinViewController::viewDidLoad();
    // The kit's picture of the watch is its image view.
    auto watchPicture = imageView();
    auto holder = watchPicture ? watchPicture->superview() : nullptr;
    if (!holder) return;
    arrowImageView_ = UXImageView::initWithImage(UXImage::imageWithRenderingMode(appImage("SOSArrow"), 2));
    arrowImageView_->setTintColor(XKTSetupTintColor());
    holder->addSubview(arrowImageView_);
    holder->insertSubviewAtIndex(watchPicture, 0);
}

void ZEBLegacySOSController::viewDidLayoutSubviews() {
    ZEBOptinViewController::viewDidLayoutSubviews();
    auto watchPicture = imageView();
    if (!arrowImageView_ || !watchPicture) return;
    const GRRect watchFrame = watchPicture->frame();
    const double below = UXScreen::mainScreen()->scale() > 2 ? 140 : 108;
    GRRect arrow = arrowImageView_->frame();
    arrow.origin = {watchFrame.maxX(), watchFrame.minY() + below};
    arrowImageView_->setFrame(arrow);
}

KQArray ZEBLegacySOSController::watchLanguages() {
    if (!trovikGlobalDomain_) {
        auto watch = ZEBActiveDevice();
        if (!watch) return {};
        trovikGlobalDomain_ = QEJDomainAccessor::initWithDomainPairedDevice(".GlobalDomain", watch);
        if (!trovikGlobalDomain_) return {};
    }
    trovikGlobalDomain_->synchronize();
    const KQValue languages = trovikGlobalDomain_->objectForKey("OrvaneLanguages");
    return languages.isArray() ? languages.arrayValue() : KQArray{};
}

bool ZEBLegacySOSController::watchTextLayoutIsRightToLeft() {
    const KQArray languages = watchLanguages();
    if (languages.count() == 0 || !languages[0].isString()) return false;
    return KQLocale::isRightToLeftLanguage(languages[0].stringValue());
}
