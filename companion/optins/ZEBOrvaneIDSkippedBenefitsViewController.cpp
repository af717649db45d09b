/*
 * Decides whether the sign-in page is worth showing, then drives a loop between the page and a
 * sign-in sheet. A button press prepares and presents a sheet, the sheet's delegate calls record
 * the outcome in the success flags, and closeSheet dismisses it. The dismissal then re-reads the
 * account state, which ends the page, opens the second sheet or leaves the user where they were.
 * The list appearance settings are global, so they are changed just before a sheet shows and put
 * back before the state is re-read.
 */
#include "companion/optins/ZEBOrvaneIDSkippedBenefitsViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQShared.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTListAppearance.h"

// Makes the class known to the runtime, so that it can be found by name and carry the class
// operations added below.
KQ_REGISTER_CLASS(ZEBOrvaneIDSkippedBenefitsViewController)

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

// A missing error is normal on success, so it is logged as "(null)" and never dereferenced.
std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

// Runs during static initialization. The needs-to-run argument is null, so the helper adds no
// plain test; the lambda after it adds the delegate form of the test instead. The helper returns
// true, so the second half of the && does run.
const bool registeredBenefits = ZEBRegisterOptinPage<ZEBOrvaneIDSkippedBenefitsViewController>(
                                    "ZEBOrvaneIDSkippedBenefitsViewController",
                                    {ZEBOptinAutomationShape::SingleButton, "", QDRZizaziPlaceholderButton},
                                    "Account benefits view controller.  Inherits from OptinViewController", nullptr) &&
                                [] {
                                    KQClassHooks::addClassMethod(
                                        ZEBOrvaneIDSkippedBenefitsViewController::kqClass(),
                                        ZEBPathmateControllerNeedsToRunForDelegateSelector, [](const KQArray&) {
                                            return KQValue(ZEBOrvaneIDSkippedBenefitsViewController::
                                                               controllerNeedsToRunForPathmateControllerDelegate());
                                        });
                                    return true;
                                }();

// Gives the shared slot a type of its own to be keyed by, with the default store as its content.
struct ZEBBenefitsAccountStore {
    std::shared_ptr<ATAccountStore> store = ATAccountStore::defaultStore();
};

}  // namespace

// The page must be owned by a shared_ptr before anything else happens, because later steps call
// shared_from_this. The login state is read here so that the first button press already picks the
// right sheet: with a cloud account present it goes straight to messaging.
std::shared_ptr<ZEBOrvaneIDSkippedBenefitsViewController> ZEBOrvaneIDSkippedBenefitsViewController::init() {
    auto page = std::shared_ptr<ZEBOrvaneIDSkippedBenefitsViewController>(new ZEBOrvaneIDSkippedBenefitsViewController());
    page->_initOptinPageWithStyle(82);
    page->updateLoginStatus();
    return page;
}

std::shared_ptr<ATAccountStore> ZEBOrvaneIDSkippedBenefitsViewController::sharedAccountStore() {
    return KQShared<ZEBBenefitsAccountStore>::get([] { return std::make_shared<ZEBBenefitsAccountStore>(); })->store;
}

// The tests run from cheap to costly: the watch, then the accounts, then the sheet's class. No
// active watch counts as not cellular. One account out of two still lets the page run, since the
// other can be offered.
bool ZEBOrvaneIDSkippedBenefitsViewController::controllerNeedsToRunForPathmateControllerDelegate() {
    auto watch = ZEBActiveDevice();
    if (!watch || !watch->supportsCapability(ZEBCapabilityCellularPlans)) {
        KQLogDefault(zeb_optin_log(), "Skipping Nimbrel/Chirva sign in benefits: watch not cellular capable");
        return false;
    }
    auto store = sharedAccountStore();
    if (ZEBNimbrelAuthController::NimbrelAccountInAccountStore(*store) &&
        ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(*store)) {
        KQLogDefault(zeb_optin_log(),
                     "Skipping Nimbrel/Chirva sign in benefits: already has primary Nimbrel and Chirva accounts");
        return false;
    }
    // Without the sign-in sheet the page could offer nothing.
    return ZEBOptinFrameworkClass(QAUISignInControllerClassName) != nullptr;
}

std::optional<std::string> ZEBOrvaneIDSkippedBenefitsViewController::titleString() {
    return ZEBOptinString("ORVANEID_BENEFITS_TITLE");
}
std::optional<std::string> ZEBOrvaneIDSkippedBenefitsViewController::detailString() {
    return ZEBOptinString("ORVANEID_BENEFITS_DETAIL");
}
std::optional<std::string> ZEBOrvaneIDSkippedBenefitsViewController::detailTitleString() {
    return ZEBOptinString("ORVANEID_BENEFITS_DETAIL_TITLE");
}
std::optional<std::string> ZEBOrvaneIDSkippedBenefitsViewController::imageResource() {
    // A version 3 watch gets "Screen-Loopra-v3", a version 4 watch "Screen-Loopra-v4".
    return ZEBOptinVersionedImageResource("Screen-Loopra");
}
std::optional<std::string> ZEBOrvaneIDSkippedBenefitsViewController::suggestedButtonTitle() {
    return ZEBOptinString("ORVANEID_BENEFITS_SIGN_IN");
}
std::optional<std::string> ZEBOrvaneIDSkippedBenefitsViewController::learnMoreButtonTitle() {
    return ZEBOptinString("ORVANEID_BENEFITS_NEXT");
}

// An account counts as signed in when the store has it or when a sheet has reported success during
// this page's life. The success flags are never cleared, so a store that does not yet list a new
// account cannot undo a sign-in.
void ZEBOrvaneIDSkippedBenefitsViewController::updateLoginStatus() {
    KQLogDefault(zeb_optin_log(), "%s", "-[ZEBOrvaneIDSkippedBenefitsViewController updateLoginStatus]");
    auto store = sharedAccountStore();
    nimbrelLoggedIn_ = nimbrelSuccess_ || ZEBNimbrelAuthController::NimbrelAccountInAccountStore(*store) != nullptr;
    chirvaLoggedIn_ = chirvaSuccess_ || ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(*store) != nullptr;
    KQLogDefault(zeb_optin_log(), "NimbrelOrvaneIDLoggedIn:%{public}@ ChirvaOrvaneIDLoggedIn:%{public}@",
                 yesNo(nimbrelLoggedIn_), yesNo(chirvaLoggedIn_));
}

void ZEBOrvaneIDSkippedBenefitsViewController::updateUIFromLoginStatus() {
    updateLoginStatus();
    KQLogDefault(zeb_optin_log(), "%s", "-[ZEBOrvaneIDSkippedBenefitsViewController updateUIFromLoginStatus]");
    // Without the cloud account the page stays as it is, even if messaging is signed in, and waits
    // for a button.
    if (!nimbrelLoggedIn_) return;
    if (chirvaLoggedIn_)
        finish();
    else if (autoTryToLoginToMessages_)
        presentLoginViewController();
}

// Clears the chaining flag first, so one cloud success opens at most one messaging sheet by
// itself. If the user cancels that sheet, updateUIFromLoginStatus finds the flag false and stays
// on the page instead of opening it again.
void ZEBOrvaneIDSkippedBenefitsViewController::presentLoginViewController() {
    KQLogDefault(zeb_optin_log(), "%s", "-[ZEBOrvaneIDSkippedBenefitsViewController presentLoginViewController]");
    autoTryToLoginToMessages_ = false;
    const KQClass* sheetClass = ZEBOptinFrameworkClass(QAUISignInControllerClassName);
    auto sheet = sheetClass ? std::dynamic_pointer_cast<QAUISignInController>(sheetClass->create()) : nullptr;
    if (!sheet) return;
    // Preparation finishes later through a block, and until then a second press would start a
    // second sheet. Each path that ends without a sheet on screen has to switch interaction back
    // on.
    view()->setUserInteractionEnabled(false);
    auto self = std::static_pointer_cast<ZEBOrvaneIDSkippedBenefitsViewController>(shared_from_this());
    sheet->setDelegate(std::weak_ptr<QAUISignInControllerDelegate>(self));
    // Otherwise the sheet keeps its default service, which the completion handler treats as the
    // cloud sign-in.
    if (nimbrelLoggedIn_) sheet->setServiceType(QAUIServiceTypeMessaging);
    std::weak_ptr<ZEBOrvaneIDSkippedBenefitsViewController> weak = self;
    // The block owns the sheet, which keeps it alive until it can be presented, but holds the page
    // weakly.
    sheet->prepareInViewControllerCompletion(self, [weak, sheet](bool shouldContinue, KQErrorRef error) {
        KQLogDefault(zeb_optin_log(), "QAUISignInController: should continue with displaying auth:%{public}@ and error:%@",
                     yesNo(shouldContinue), errorText(error));
        auto page = weak.lock();
        if (!page) return;
        if (!shouldContinue) {
            KQLogDefault(zeb_optin_log(), "QAUISignInController: should NOT continue, also returned error: %@", errorText(error));
            // No sheet is presented here, so closeSheet, which normally restores interaction, will
            // not be reached.
            page->view()->setUserInteractionEnabled(true);
            return;
        }
        // Must be read before the override two lines down, or the restore in closeSheet would
        // bring back the sheet's setting instead of the earlier one.
        page->usesDarkTheme_ = XTListAppearanceUsesDarkTheme();
        XTListAppearanceSetTextColor(UXColor::blackColor());
        XTListAppearanceSetUsesDarkTheme(false);
        page->presentViewControllerAnimatedCompletion(sheet, true, nullptr);
    });
}

void ZEBOrvaneIDSkippedBenefitsViewController::signInControllerDidCompleteWithSuccessError(QAUISignInController& sheet,
                                                                                           bool success,
                                                                                           const KQErrorRef& error) {
    KQLogDefault(zeb_optin_log(),
                 "ZEBOrvaneIDSkippedBenefitsViewController signInController:didCompleteWithSuccess:%{public}@ error:%@",
                 yesNo(success), errorText(error));
    if (success) {
        // The service type set when the sheet was made tells which account was signed in. Starting
        // with neither account, a cloud success sets nimbrelSuccess_ and the chaining flag, the
        // messaging sheet follows, and its success sets chirvaSuccess_, after which the page
        // finishes. A failure changes no flag.
        if (sheet.serviceType() == QAUIServiceTypeMessaging) {
            chirvaSuccess_ = true;
        } else {
            nimbrelSuccess_ = true;
            autoTryToLoginToMessages_ = true;
        }
    }
    closeSheet(sheet, "-[ZEBOrvaneIDSkippedBenefitsViewController signInController:didCompleteWithSuccess:error:]_block_invoke");
}

void ZEBOrvaneIDSkippedBenefitsViewController::signInControllerDidCancel(QAUISignInController& sheet) {
    KQLogDefault(zeb_optin_log(), "ZEBOrvaneIDSkippedBenefitsViewController signInControllerDidCancel:");
    closeSheet(sheet, "-[ZEBOrvaneIDSkippedBenefitsViewController signInControllerDidCancel:]_block_invoke");
}

void ZEBOrvaneIDSkippedBenefitsViewController::closeSheet(QAUISignInController&, const char* callback) {
    view()->setUserInteractionEnabled(true);
    std::weak_ptr<ZEBOrvaneIDSkippedBenefitsViewController> weak =
        std::static_pointer_cast<ZEBOrvaneIDSkippedBenefitsViewController>(shared_from_this());
    // The block outlives this call, so it takes its own copy of the text.
    const std::string name = callback;
    dismissViewControllerAnimatedCompletion(true, [weak, name] {
        KQLogDefault(zeb_optin_log(), "%s -> dismissViewControllerAnimated", name.c_str());
        // The text colour goes back to a fixed default and needs nothing from the page, so it
        // comes before the check that the page still exists.
        XTListAppearanceSetTextColor(XKTTextColor());
        auto page = weak.lock();
        if (!page) return;
        XTListAppearanceSetUsesDarkTheme(page->usesDarkTheme_);
        // Comes after the appearance is restored, because it may open the messaging sheet, which
        // saves the current theme again.
        page->updateUIFromLoginStatus();
    });
}
