#include "companion/accounts/ZEBOrvaneIDLoginViewController.h"

KQ_REGISTER_CLASS(ZEBOrvaneIDLoginViewController)

#include <algorithm>
#include <array>

#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXRectIntegral.h"
#include "platform/ui/UXScreen.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/accountkit/OAAuthentication.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXAutomationParameters.h"
#include "platform/ui/UXKeyboard.h"
#include "platform/ui/UXTextInputTraits.h"

ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBOrvaneIDLoginViewController)

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

void present(const std::shared_ptr<UXViewController>& presenter, const std::shared_ptr<UXAlertController>& alert) {
    if (presenter) presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

}  // namespace

bool ZEBOrvaneIDLoginViewController::showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(
    const std::shared_ptr<UXViewController>& presenter) {
    if (!XTAirplaneModeSettingsDetail::isEnabled() || XTWiFiSettingsDetail::isEnabled()) return false;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        text(LocalizableGTStringKeyForKey("ORVANEID_AIRPLANE_TITLE_WIFI")), std::nullopt, UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("ORVANEID_AIRPLANE_OK"), UXAlertActionStyle::Cancel,
                                                                [](UXAlertAction&) {
                                                                    KQLogDefault(zeb_log(), "Not connected alert- user selected 'OK'");
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        text("ORVANEID_AIRPLANE_TURN_OFF"), UXAlertActionStyle::Default, [](UXAlertAction&) {
            KQLogDefault(zeb_log(), "Not connected alert- user selected 'TURN OFF'");
            XTAirplaneModeSettingsDetail::setEnabled(false);
        }));
    present(presenter, alert);
    return true;
}

void ZEBOrvaneIDLoginViewController::showAlertForLoginFailureWithErrorPresentingViewController(
    const KQErrorRef& error, const std::shared_ptr<UXViewController>& presenter) {
    if (error && error->domain() == OAAuthenticationErrorDomain && error->code() == OAAuthenticationErrorUserCancelled) return;
    const KQDictionary details = error ? error->userInfo() : KQDictionary{};
    auto detail = [](const KQDictionary& from, const char* key) -> std::optional<std::string> {
        const KQValue v = from.get(key);
        return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
    };
    std::shared_ptr<UXAlertController> alert;
    if (error && error->domain() == ATErrorDomain && error->code() == 10) {
        KQLogDefault(zeb_log(), "Presenting 'access denied' alert");
        // The one button carries the request to unlock the phone and only closes the alert.
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(text("CANT_LOGIN_GENERIC_TITLE"), std::nullopt,
                                                                                 UXAlertControllerStyle::Alert);
        alert->addAction(
            UXAlertAction::actionWithTitleStyleHandler(text("ORVANEID_ERROR_UNLOCK_MESSAGE"), UXAlertActionStyle::Default, nullptr));
    } else if (error && error->domain() == OAErrorDomain && error->code() == OAErrorCombinedSignInFailed) {
        KQLogDefault(zeb_log(), "Presenting 'login failed' alert");
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            detail(details, kOAErrorDetailsTitleKey), detail(details, kOAErrorDetailsMessageKey), UXAlertControllerStyle::Alert);
        if (auto dismiss = detail(details, kOAErrorDetailsDismissButtonTitleKey))
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(*dismiss, UXAlertActionStyle::Cancel, nullptr));
        if (auto action = detail(details, kOAErrorDetailsActionButtonTitleKey)) {
            const std::string link = detail(details, kOAErrorDetailsActionButtonURLKey).value_or("");
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(*action, UXAlertActionStyle::Default, [link](UXAlertAction&) {
                if (auto url = KQURL::URLWithString(link)) UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
            }));
        }
    } else {
        KQLogDefault(zeb_log(), "Presenting 'login failure' alert with server payload");
        const KQDictionary payload = details.get(kOAProtocolErrorResponseDictionaryKey).dictionaryValue();
        std::string message = detail(payload, kOAProtocolErrorMessageKey).value_or(error ? error->localizedDescription() : "");
        if (message.empty()) message = text("CANT_LOGIN_UNKNOWN_ERROR");
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            detail(payload, kOAProtocolErrorTitleKey).value_or(text("CANT_LOGIN_GENERIC_TITLE")), message,
            UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            detail(payload, kOAProtocolErrorCancelButtonTitleKey).value_or(text("OK")), UXAlertActionStyle::Cancel, nullptr));
    }
    present(presenter, alert);
}

// ---- the sign-in page

namespace {

std::string pageText(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

double screenValue(std::array<double, 5> values) { return XKTScreenValueGetRelevantValue(values); }

// F: the size of every text of the page.
double pageFontSize() { return screenValue({15, 16, 16, 16, 16}); }

std::shared_ptr<UXLabel> pageLabel(UXColorRef color, UXFontRef font, int64_t lines) {
    auto label = UXLabel::initWithFrame(GRRect(0, 0, 0, 0));
    label->setTextColor(std::move(color));
    label->setFont(std::move(font));
    label->setTextAlignment(UXTextAlignment::Center);
    label->setNumberOfLines(lines);
    return label;
}

}  // namespace

void ZEBOrvaneIDLoginViewController::_initLoginPage() {
    _initSetupPage();
    accountStore_ = ATAccountStore::init();
    device_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
}

ZEBOrvaneIDLoginViewController::~ZEBOrvaneIDLoginViewController() {
    if (authController_) authController_->setDelegate({});
    for (const auto& token : {fieldObserver_, keyboardShownObserver_, keyboardHiddenObserver_})
        KQNotificationCenter::defaultCenter().removeObserver(token);
}

KQDictionary ZEBOrvaneIDLoginViewController::viewsAndActions() {
    const KQDictionary next{{UXAutomationDestinationKey, std::string(UXAutomationDefaultView)}, {UXAutomationWeightKey, int64_t(1)}};
    KQDictionary view{{UXAutomationButtonsKey, KQDictionary{{"skip", next}, {"next", next}, {"forgotPassword", next}}},
                      {UXAutomationTextFieldsKey, KQArray{std::string("password")}}};
    return {{UXAutomationDefaultView, view}};
}

KQArray ZEBOrvaneIDLoginViewController::subViews() {
    return KQArray{KQArray{std::string("ZEBOrvaneIDLoginViewController"), std::string(UXAutomationDefaultView)}};
}

std::shared_ptr<UXButton> ZEBOrvaneIDLoginViewController::linkButton(const std::string& key,
                                                                    void (ZEBOrvaneIDLoginViewController::*action)(UXControl&)) {
    auto button = UXButton::initWithFrame(GRRect(0, 0, 0, 0));
    button->setTitleForState(pageText(key), UXControlState::Normal);
    button->titleLabel()->setTextColor(XKTSetupTintColor());
    button->titleLabel()->setFont(XKTRegularFontWithSize(pageFontSize()));
    auto self = std::static_pointer_cast<ZEBOrvaneIDLoginViewController>(shared_from_this());
    button->addTargetActionForControlEvents(self, action, UXControlEvents::TouchUpInside);
    return button;
}

void ZEBOrvaneIDLoginViewController::loadView() {
    ZEBSetupPageViewController::loadView();
    const GRRect screen = UXScreen::mainScreen()->bounds();
    view()->setFrame(GRRect(0, 0, screen.size.width, screen.size.height - 64));
    scroller_ = UXScrollView::initWithFrame(view()->bounds());
    scroller_->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    // The page's view lies under the translucent bar: the scroller keeps its content below it, scrolling or not.
    scroller_->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Always);
    contentView()->removeFromSuperview();
    scroller_->addSubview(contentView());
    view()->addSubview(scroller_);
    const double F = pageFontSize();
    usernameLabel_ = pageLabel(UXColor::whiteColor(), XKTFontWithSize(F), 1);
    usernameLabel_->setAdjustsFontSizeToFitWidth(true);
    usernameLabel_->setText(username());
    detailTitleLabel_ = pageLabel(UXColor::whiteColor(), XKTFontWithSize(F), 0);
    detailTitleLabel_->setText(pageText("WHAT_IS_THIS"));
    detailLabel_ = pageLabel(UXColor::systemGrayColor(), XKTRegularFontWithSize(F), 0);
    detailLabel_->setText(detailText());
    passwordTextField_ = UXTextField::init();
    passwordTextField_->setPlaceholder(pageText("ORVANEID_PWD_PLACEHOLDER"));
    passwordTextField_->setPlaceholderColor(UXColor::whiteColor());
    passwordTextField_->setTextColor(UXColor::whiteColor());
    passwordTextField_->setFont(XKTFontWithSize(F));
    passwordTextField_->setTextAlignment(UXTextAlignment::Center);
    passwordTextField_->setSecureTextEntry(true);
    UXTextInputTraits traits;
    traits.returnKeyType = UXReturnKeyTypeDone;
    traits.enablesReturnKeyAutomatically = true;
    traits.autocorrectionType = UXTextAutocorrectionTypeNo;
    traits.autocapitalizationType = UXTextAutocapitalizationTypeNone;
    traits.keyboardAppearance = UXKeyboardAppearanceDark;
    UXTextFieldSetInputTraits(*passwordTextField_, traits);
    passwordTextField_->setDelegate(std::dynamic_pointer_cast<UXTextFieldDelegate>(shared_from_this()));
    std::weak_ptr<ZEBOrvaneIDLoginViewController> weak = std::static_pointer_cast<ZEBOrvaneIDLoginViewController>(shared_from_this());
    // Heard as the field posts it (on the main thread, where typing happens), so Next follows each keystroke at once.
    fieldObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZEBOrvaneIDLoginViewController>(
        weak, UXTextFieldTextDidChangeNotification, passwordTextField_.get(), nullptr,
        [](ZEBOrvaneIDLoginViewController& page, const KQNotification&) { page.passwordTextFieldDidChange(); });
    forgotButton_ = linkButton("ORVANEID_FORGOT", &ZEBOrvaneIDLoginViewController::forgotTapped);
    skipButton_ = linkButton("ORVANEID_SKIP", &ZEBOrvaneIDLoginViewController::skipTapped);
    next_ = UXBarButtonItem::initWithTitleStyleAction(pageText("ORVANEID_NEXT"), UXBarButtonItemStyle::Done, [weak](UXBarButtonItem&) {
        if (auto page = weak.lock()) page->tappedNext();
    });
    next_->setEnabled(false);
    navigationItem()->setRightBarButtonItemAnimated(next_, false);
    activityIndicator_ = UXActivityIndicatorView::initWithFrame(GRRect(0, 0, 20, 20));
    activityIndicator_->setAlpha(0);
    verifyingLabel_ = pageLabel(UXColor::systemGrayColor(), XKTRegularFontWithSize(F), 0);
    verifyingLabel_->setAdjustsFontSizeToFitWidth(true);
    verifyingLabel_->setText(pageText("VERIFYING_ORVANEID"));
    verifyingLabel_->setAlpha(0);
    for (const std::shared_ptr<UXView>& v : std::initializer_list<std::shared_ptr<UXView>>{
             usernameLabel_, passwordTextField_, forgotButton_, detailTitleLabel_, detailLabel_, skipButton_, activityIndicator_,
             verifyingLabel_})
        contentView()->addSubview(v);
    if (!allowSkipping()) {
        skipButton_->setHidden(true);
        skipButton_->setUserInteractionEnabled(false);
    }
    keyboardShownObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZEBOrvaneIDLoginViewController>(
        weak, UXKeyboardDidShowNotification, nullptr, KQQueue::main(),
        [](ZEBOrvaneIDLoginViewController& page, const KQNotification& note) { page.keyboardWasShown(note); });
    keyboardHiddenObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZEBOrvaneIDLoginViewController>(
        weak, UXKeyboardWillHideNotification, nullptr, KQQueue::main(),
        [](ZEBOrvaneIDLoginViewController& page, const KQNotification& note) { page.keyboardWillBeHidden(note); });
}

void ZEBOrvaneIDLoginViewController::keyboardWasShown(const KQNotification& notification) {
    const auto keyboard = UXKeyboardFrameFromUserInfo(notification.userInfo, UXKeyboardFrameBeginUserInfoKey);
    if (!keyboard) return;
    keyboardHeight_ = keyboard->size.height;
    fitScrollerAboveKeyboard();
}

void ZEBOrvaneIDLoginViewController::keyboardWillBeHidden(const KQNotification&) {
    keyboardHeight_ = 0;
    fitScrollerAboveKeyboard();
}

void ZEBOrvaneIDLoginViewController::fitScrollerAboveKeyboard() {
    if (!scroller_) return;
    const GRRect bounds = view()->bounds();
    scroller_->setFrame(GRRect(0, 0, bounds.size.width, std::max(0.0, bounds.size.height - keyboardHeight_)));
}

void ZEBOrvaneIDLoginViewController::viewDidAppear(bool animated) {
    ZEBSetupPageViewController::viewDidAppear(animated);
    if (scroller_) scroller_->flashScrollIndicators();
    auto automation = UXAutomationManager::sharedManager();
    if (!automation->isAutomatedTesting()) return;
    std::weak_ptr<ZEBOrvaneIDLoginViewController> weak = std::static_pointer_cast<ZEBOrvaneIDLoginViewController>(shared_from_this());
    automation->executeBlockFromViewPath(
        {{"skip",
          [weak] {
              if (auto page = weak.lock()) page->tappedSkipButton();
          }},
         {"next",
          [weak] {
              auto page = weak.lock();
              if (!page || !page->passwordTextField_) return;
              const KQValue password = UXAutomationParameters().get("password");
              page->passwordTextField_->setText(password.isString() ? password.stringValue() : std::string());
              page->passwordTextFieldDidChange();
              page->tappedNext();
          }},
         {"forgotPassword",
          [weak] {
              if (auto page = weak.lock()) page->tappedForgotButton();
          }}},
        ZEBAutomationViewPath(className()));
}

void ZEBOrvaneIDLoginViewController::viewDidLayoutSubviews() {
    ZEBSetupPageViewController::viewDidLayoutSubviews();
    if (!isViewLoaded()) return;
    // The view may have changed size (a rotation): the scroller follows, above a shown keyboard.
    fitScrollerAboveKeyboard();
    const double W = view()->bounds().size.width, H = contentView()->bounds().size.height;
    const double Y0 = titleLabel()->frame().origin.y + titleLabel()->frame().size.height;
    const double M = screenValue({16, 43.5, 72, 72, 72}), D = screenValue({16, 43.5, 43.5, 30.5, 30.5});
    const double Amin = screenValue({30, 30, 43, 43, 43}), Amax = screenValue({110, 108, 110, 108, 108});
    const double G1 = screenValue({17.5, 26, 31, 26, 26}), G2 = screenValue({33, 33, 43, 33, 33});
    const double Bmin = screenValue({30, 30, 43, 30, 30}), Bmax = screenValue({59, 90, 143, 90, 90});
    const double G3 = screenValue({26, 26.5, 27, 26.5, 26.5}), G4 = G3, G5 = G3;
    const double G6 = screenValue({40, 26.5, 47, 47, 47});
    // Whole pixels up: rounding both edges of a fractional width could take a pixel off the text and wrap it.
    auto fit = [](const std::shared_ptr<UXView>& v, double width) {
        return UXSizeCeiledToScale(v->sizeThatFits(GRSize(width, 1e9)), UXScreen::mainScreen()->scale());
    };
    const GRSize user = fit(usernameLabel_, W - 2 * M), forgot = fit(forgotButton_, W - 2 * M),
                 title = fit(detailTitleLabel_, W - 2 * M), skip = fit(skipButton_, W - 2 * M),
                 verifying = fit(verifyingLabel_, W - 2 * M), detail = fit(detailLabel_, W - 2 * D);
    const double N = Y0 + Amin + user.height + G1 + 50 + G2 + forgot.height + Bmin + title.height + G3 + detail.height + G4 +
                     skip.height + G5;
    double A = Amin, B = Bmin;
    if (N <= H) {
        const double R = H - N, P = (Amax - Amin) + (Bmax - Bmin);
        if (R >= P) {
            A = Amax, B = Bmax;
        } else if (P > 0) {
            const double s = (Amax - Amin) / P;
            A = Amin + s * R, B = Bmin + (1 - s) * R;
        }
    }
    auto centred = [&](const std::shared_ptr<UXView>& v, GRSize size, double y) {
        v->setFrame(XTRoundRectToPixel(GRRect((W - size.width) / 2, y, size.width, size.height), UXScreen::mainScreen()->scale()));
        return y + size.height;
    };
    double y = centred(usernameLabel_, user, Y0 + A);
    passwordTextField_->setFrame(XTRoundRectToPixel(GRRect(M, y + G1, W - 2 * M, 50), UXScreen::mainScreen()->scale()));
    const double fieldBottom = y + G1 + 50;
    y = centred(forgotButton_, forgot, fieldBottom + G2);
    y = centred(detailTitleLabel_, title, y + B);
    y = centred(detailLabel_, detail, y + G3);
    double skipTop = std::max(H - skip.height - G5, y + G4);
    const double E = skipTop + skip.height + G4 + skip.height;
    const double S = scroller_->safeAreaInsets().bottom;
    const double L = screenValue({0, 0, 0, S, S}), T = screenValue({0, 0, 0, 20, 20});
    const double scrollerHeight = scroller_->bounds().size.height;
    if (E <= scrollerHeight) skipTop -= L;
    const double skipBottom = centred(skipButton_, skip, skipTop);
    const GRSize spinner = activityIndicator_->bounds().size;
    const double spinnerBottom = centred(activityIndicator_, spinner, fieldBottom + G6);
    centred(verifyingLabel_, verifying, spinnerBottom + 20);
    const double C = skipBottom + G5 - T + (E > scrollerHeight ? L : 0);
    scroller_->setContentSize(GRSize(W, C));
    contentView()->setFrame(GRRect(0, 0, W, C));
}

void ZEBOrvaneIDLoginViewController::passwordTextFieldDidChange() { next_->setEnabled(!passwordTextField_->text().empty()); }

bool ZEBOrvaneIDLoginViewController::textFieldShouldReturn(UXTextField& field) {
    if (field.text().empty()) return false;
    signInToAccount();
    return true;
}

void ZEBOrvaneIDLoginViewController::tappedNext() { textFieldShouldReturn(*passwordTextField_); }

void ZEBOrvaneIDLoginViewController::tappedSkipButton() {
    if (!allowSkipping()) return;
    KQLogDefault(zeb_log(), "ZEBOrvaneIDLoginViewController: Tapped Skip Button");
    if (auto d = delegate()) d->pathmateControllerDone(shared_from_this());
}

void ZEBOrvaneIDLoginViewController::signInToAccount() {
    passwordTextField_->resignFirstResponder();
    if (showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(
            std::static_pointer_cast<UXViewController>(shared_from_this())))
        return;
    startNetworkRequest();
    startAuthentication(false, passwordTextField_->text());
}

void ZEBOrvaneIDLoginViewController::tappedForgotButton() {
    passwordTextField_->resignFirstResponder();
    if (showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(
            std::static_pointer_cast<UXViewController>(shared_from_this())))
        return;
    recoveringCredentials_ = true;
    startNetworkRequest();
    startAuthentication(true, {});
}

void ZEBOrvaneIDLoginViewController::startAuthentication(bool recovery, const std::string& password) {
    auto signing = account();
    KQLogDefault(zeb_log(), recovery ? "Recovering credentials of Orvane ID account %@" : "Signing in Orvane ID account %@",
                 signing ? ZEBAccountLogDescription(*signing) : std::string("(none)"));
    QDRZizaziPerformanceMonitor::beginActivity(performanceMonitorActivityName());
    KQTracePoint(kSignInBeganTracePoint);
    authController_ = ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(accountStore_, signing, 0, device_);
    if (!authController_) {
        // No account to sign in: a failure the page reports, never a page that stays busy.
        recoveringCredentials_ = false;
        stopNetworkRequest();
        signInFailedWithError(KQError::make(ATErrorDomain, 2, {}));
        return;
    }
    authController_->setDelegate(std::dynamic_pointer_cast<ZEBOrvaneIDAuthControllerDelegate>(shared_from_this()));
    if (recovery)
        authController_->startRecoveringCredentials();
    else
        authController_->startSigningInWithPassword(password);
}

void ZEBOrvaneIDLoginViewController::orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller,
                                                                                     bool success, const KQErrorRef& error) {
    controller.setDelegate({});
    auto keep = std::move(authController_);
    recoveringCredentials_ = false;
    KQTracePoint(kSignInEndedTracePoint);
    if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(performanceMonitorActivityName()))
        QDRZizaziAggregateReporter::pushTimingTypeWithValue(performanceMonitorAggTiming(), *seconds);
    if (success) {
        std::weak_ptr<ZEBOrvaneIDLoginViewController> weak =
            std::static_pointer_cast<ZEBOrvaneIDLoginViewController>(shared_from_this());
        loggedInSuccessfullyWithPathmateControllerDoneBlock([weak] {
            auto page = weak.lock();
            if (!page) return;
            page->stopNetworkRequest();
            if (auto d = page->delegate()) d->pathmateControllerDone(page);
        });
        return;
    }
    stopNetworkRequest();
    signInFailedWithError(error);
}

std::optional<std::shared_ptr<UXViewController>> ZEBOrvaneIDLoginViewController::orvaneIDAuthControllerRequestsPresentingViewController(
    ZEBOrvaneIDAuthController&) {
    return std::static_pointer_cast<UXViewController>(shared_from_this());
}

void ZEBOrvaneIDLoginViewController::startNetworkRequest() { showBusy(true); }

void ZEBOrvaneIDLoginViewController::stopNetworkRequest() { showBusy(false); }

void ZEBOrvaneIDLoginViewController::showBusy(bool busy) {
    allowUserInteractions(!busy);
    if (activityIndicator_) {
        if (busy)
            activityIndicator_->startAnimating();
        else
            activityIndicator_->stopAnimating();
    }
    std::weak_ptr<ZEBOrvaneIDLoginViewController> weak = std::static_pointer_cast<ZEBOrvaneIDLoginViewController>(shared_from_this());
    const bool verifying = busy && !recoveringCredentials_;
    UXView::animateWithDuration(kBusyFadeDuration, [weak, busy, verifying] {
        auto page = weak.lock();
        if (!page) return;
        for (const std::shared_ptr<UXView>& v : std::initializer_list<std::shared_ptr<UXView>>{
                 page->forgotButton_, page->detailTitleLabel_, page->detailLabel_, page->skipButton_})
            if (v) v->setAlpha(busy ? 0 : 1);
        if (page->activityIndicator_) page->activityIndicator_->setAlpha(busy ? 1 : 0);
        if (page->verifyingLabel_) page->verifyingLabel_->setAlpha(verifying ? 1 : 0);
    });
}

void ZEBOrvaneIDLoginViewController::allowUserInteractions(bool allow) {
    auto item = navigationItem();
    item->setHidesBackButtonAnimated(!allow, true);
    if (item->leftBarButtonItem()) item->leftBarButtonItem()->setEnabled(allow);
    if (item->rightBarButtonItem()) item->rightBarButtonItem()->setEnabled(allow);
    if (passwordTextField_) passwordTextField_->setEnabled(allow);
    if (forgotButton_) forgotButton_->setEnabled(allow);
    if (skipButton_) skipButton_->setEnabled(allow);
}

void ZEBOrvaneIDLoginViewController::saveHarvelStoreAccountToPairedDeviceIfForSameOrvaneIDWithCompletion(
    std::function<void()> completion) {
    auto once = std::make_shared<std::function<void()>>(std::move(completion));
    auto finish = [once] {
        if (auto c = std::exchange(*once, nullptr)) c();
    };
    auto store = device_ && device_->supportsCapability("1F1097A5-5A0B-4795-9FBE-B206DB49FA1D")
                     ? ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(*accountStore_)
                     : nullptr;
    if (!store || !ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(store, account())) {
        finish();
        return;
    }
    // The setup flow saves it and records whether the store is signed in, so its own page does not run again.
    if (auto flow = std::dynamic_pointer_cast<ZEBSetupController>(delegate())) {
        flow->saveCombinedPasswordBasedHarvelStoreAccountFromAccountStoreCompletion(store, accountStore_, finish);
        return;
    }
    ZEBHarvelStoreAuthController::saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
        store, accountStore_, [finish](bool, const KQErrorRef&) { KQQueue::main()->async(finish); });
}

void ZEBOrvaneIDLoginViewController::updateOrvaneAccountProperties() {
    auto refreshing = account();
    KQLogDefault(zeb_log(), "%{public}@ refreshing the properties of %@", className(),
                 refreshing ? ZEBAccountLogDescription(*refreshing) : std::string("(none)"));
    std::weak_ptr<ZEBOrvaneIDLoginViewController> weak = std::static_pointer_cast<ZEBOrvaneIDLoginViewController>(shared_from_this());
    ATUpdatePropertiesForOrvaneAccount(accountStore_, refreshing, [weak](bool authenticated, const KQErrorRef& error) {
        KQQueue::main()->async([weak, authenticated, error] {
            if (auto page = weak.lock()) page->updatedOrvaneAccountPropertiesWithAuthenticatedError(authenticated, error);
        });
    });
}

void ZEBOrvaneIDLoginViewController::updatedOrvaneAccountPropertiesWithAuthenticatedError(bool authenticated,
                                                                                         const KQErrorRef& error) {
    if (error)
        KQLogError(zeb_log(), "Refreshing the account's properties failed: %{public}@", error->description());
    else
        KQLogDefault(zeb_log(), "Refreshed the account's properties (authenticated: %d)", authenticated);
    if (!error)
        ATSaveVerifiedAccount(accountStore_, account(), [](bool saved, const KQErrorRef& failure) {
            KQLogDefault(zeb_log(), "Saved the refreshed account as verified: %d %{public}@", saved,
                         failure ? failure->description() : std::string());
        });
    hasUpdatedOrvaneAccountProperties_ = true;
    finishedUpdatingOrvaneAccountProperties();
}
