// Session steps of the setup flow's opt-in pages:
//
//   {"step": "setupAtPage", "page": "ZEBLOCTOptinViewController"}
//       starts setup when it is not shown and shows that page next, whether or not it would run
//   {"step": "optinPage", "page": "ZEBDiagnosticsOptinViewController", "button": "alternate"}
//       fails unless the setup flow's top page is of that class; logs its title and buttons; taps the
//       named button (suggested, alternate, learnMore, okay, moreOptions) when one is given
//   {"step": "aboutDone"}
//       closes the learn-more page shown over the top opt-in page with its Done button
//   {"step": "watchReports", "news": "passcodeCreated"}
//       the watch's report as the setup link posts it: "passcodeCreated", "passcodeFailed" or "unlockPaired"

#include <map>
#include <string>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"

namespace {

// As in the other steps here, the returned text is the failure and nullopt means success. Success
// means that the switch to the page has been scheduled, not that the page is already visible.
std::optional<std::string> setupAtPage(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"page"})) return unknown;
    std::optional<std::string> error;
    auto name = KQSessionSteps::string(arguments, "page", error);
    // An error set while reading the argument takes precedence; the general message covers an
    // argument that is simply absent.
    if (!name) return error ? error : std::string("give the \"page\" to show");
    const KQClass* pageClass = KQClass::named(*name);
    if (!pageClass) return "there is no page class " + *name;
    auto app = ZEBPreferencesAppController::shared();
    if (!app) return std::string("there is no app");
    if (!app->setupController()) app->presentSetupFlowWithModeAnimated(1, false);
    // Looked up again because presenting may not have produced a controller, and the timer below
    // needs one to act on.
    if (!app->setupController()) return std::string("setup did not start");
    // A new setup run shows its first page a little later: the named page follows it then. A waitFor
    // step sees the page come.
    auto timer = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, 0, 0.1, 0);
    // Counts the ticks on which no page was on top. Ticks 1 to 19 return early; on tick 20 the
    // test 20 < 20 fails and the handler goes on without a top page. At 0.1 s between ticks, that
    // is a wait of about two seconds.
    auto tries = std::make_shared<int>(0);
    std::weak_ptr<KQTimerSource> weakTimer = timer;
    // The keep capture makes the timer own itself through its handler, since the local pointer
    // ends when this function returns. The lambda is mutable so that keep can be reset, which
    // breaks that cycle.
    timer->setEventHandler([pageClass, tries, weakTimer, keep = timer]() mutable {
        // App and controller are looked up anew on each tick, because setup may have been closed
        // since the step ran. Without a controller no page is made and the timer runs out after
        // its last try.
        auto app = ZEBPreferencesAppController::shared();
        auto engine = app ? app->setupController() : nullptr;
        auto top = engine ? engine->topPathmateController() : nullptr;
        if (!top && ++*tries < 20) return;
        // Made here, so it shows whatever its class's needs-to-run test says.
        auto page = engine ? pageClass->create() : nullptr;
        // The cast is null for a missing page and for a class that is no pathmate controller; then
        // nothing is shown and the timer still ends below.
        if (auto contract = std::dynamic_pointer_cast<XKTPathmateController>(page)) {
            // The delegate goes in before the page is handed over, because the page reports its
            // end through it and would otherwise have nowhere to send it.
            contract->setDelegate(std::static_pointer_cast<ZEBSetupController>(engine));
            engine->_pathmateControllerDoneNextControllerClassNextController(top, pageClass, page);
        }
        // Cancelled first, and keep is dropped last: that may release the timer which owns this
        // very handler, so no capture may be used after it.
        if (auto t = weakTimer.lock()) t->cancel();
        keep.reset();
    });
    timer->resume();
    return std::nullopt;
}

// Null stands both for an unknown name and for a button the page does not have. optinPage reports
// the two cases with the same message.
std::shared_ptr<UXButton> buttonNamed(XKTSetupOptinViewController& page, const std::string& name) {
    if (name == "suggested") return page.suggestedChoiceButton();
    if (name == "alternate") return page.alternateChoiceButton();
    if (name == "learnMore") return page.learnMoreButton();
    if (name == "okay") return page.okayButton();
    if (name == "moreOptions") return page.moreOptionsButton();
    return nullptr;
}

// Checks, logs and optionally taps, in that order, so the log shows the page as it was before the
// tap could replace it.
std::optional<std::string> optinPage(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"page", "button"})) return unknown;
    std::optional<std::string> error;
    auto name = KQSessionSteps::string(arguments, "page", error);
    if (!name) return error ? error : std::string("give the \"page\" expected");
    // Absent is fine here, so only the error is tested; a null name later means that nothing is
    // tapped.
    auto button = KQSessionSteps::string(arguments, "button", error);
    if (error) return error;
    auto app = ZEBPreferencesAppController::shared();
    auto engine = app ? app->setupController() : nullptr;
    auto top = engine ? engine->topPathmateController() : nullptr;
    if (!top) return std::string("no setup page is shown");
    // Compares the exact class name, so a subclass of the expected page also fails the step.
    if (top->className() != *name) return "the setup page shown is " + top->className();
    auto page = std::dynamic_pointer_cast<XKTSetupOptinViewController>(top);
    if (!page) return *name + " is not an opt-in page";
    // Called for its effect, as the result is dropped: the view is asked for before the buttons
    // are read.
    page->view();
    std::string buttons;
    // Lists only the buttons that exist. With a suggested button titled A and an alternate one
    // titled B, the text becomes "suggested=A, alternate=B".
    for (const char* each : {"suggested", "alternate", "learnMore", "okay", "moreOptions"})
        if (auto shown = buttonNamed(*page, each))
            buttons += (buttons.empty() ? "" : ", ") + std::string(each) + "=" + shown->titleForState(UXControlState::Normal).value_or("");
    KQLogDefault(zeb_optin_log(), "Opt-in page %{public}@: \"%{public}@\" style %llu; buttons %{public}@", *name,
                 page->titleString().value_or(""), page->style(), buttons);
    if (!button) return std::nullopt;
    auto target = buttonNamed(*page, *button);
    if (!target) return *name + " shows no " + *button + " button";
    // Sends the control event of a finished tap, so the page's own button handling runs instead of
    // being called around.
    target->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    return std::nullopt;
}

std::optional<std::string> aboutDone(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto app = ZEBPreferencesAppController::shared();
    auto engine = app ? app->setupController() : nullptr;
    auto top = engine ? std::dynamic_pointer_cast<UXViewController>(engine->topPathmateController()) : nullptr;
    // The learn-more page is looked for on the navigation controller when the top page has one,
    // and otherwise on the top page itself.
    std::shared_ptr<UXViewController> presenter = top ? std::static_pointer_cast<UXViewController>(top->navigationController()) : nullptr;
    if (!presenter) presenter = top;
    // Something else being presented, such as an alert, fails the cast and is reported as no
    // learn-more page.
    auto about = presenter ? std::dynamic_pointer_cast<XKTAboutDetailViewController>(presenter->presentedViewController())
                           : nullptr;
    if (!about) return std::string("no learn-more page is shown");
    KQLogDefault(zeb_optin_log(), "Learn more %{public}@: %d bullets, %d paragraphs", about->titleString(),
                 int(about->bullets().size()), int(about->paragraphs().size()));
    about->donePressed();
    return std::nullopt;
}

std::optional<std::string> watchReports(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"news"})) return unknown;
    std::optional<std::string> error;
    auto news = KQSessionSteps::string(arguments, "news", error);
    if (!news) return error ? error : std::string("give the watch's \"news\"");
    const std::map<std::string, const char*> notifications = {
        {"passcodeCreated", QDRZizaziDidCompletePasscodeCreationNotification},
        {"passcodeFailed", QDRZizaziDidFailToCreatePasscodeNotification},
        {"unlockPaired", QDRZizaziDidCompleteUnlockPairingNotification}};
    // Looked up before anything is logged or posted, so an unknown word fails the step without
    // side effects.
    auto found = notifications.find(*news);
    if (found == notifications.end()) return "the watch has no news " + *news;
    KQLogDefault(zeb_optin_log(), "The watch reports %{public}@", *news);
    // Only the name is posted, with no object or details, so observers react to the event alone.
    KQNotificationCenter::defaultCenter().postNotificationName(found->second);
    return std::nullopt;
}

// The lambda runs during static initialisation, which makes the steps available without any caller
// having to name this code. The bool merely gives it something to initialise.
const bool kRegistered = [] {
    KQSessionSteps::registerStep("watchReports", "the watch's report on the setup link (\"news\")", watchReports);
    KQSessionSteps::registerStep("aboutDone", "closes the learn-more page with its Done button", aboutDone);
    KQSessionSteps::registerStep("setupAtPage", "starts setup when needed and shows \"page\" next", setupAtPage);
    KQSessionSteps::registerStep("optinPage", "fails unless the top setup page is \"page\"; logs it; taps \"button\"", optinPage);
    return true;
}();

}  // namespace
