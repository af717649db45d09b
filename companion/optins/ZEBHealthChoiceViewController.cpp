/*
 * Offers the health setup step and decides whether it is worth showing. The page is needed only
 * when the active watch has the required capability and a lookup finds no existing move goal. That
 * lookup answers asynchronously, so the check blocks on a semaphore for a limited time and treats
 * failure or silence as a reason to skip the page. From the page, the user either continues to the
 * details page or skips the step.
 */
#include "companion/optins/ZEBHealthChoiceViewController.h"

#include <atomic>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/fitnessinterface/KVUIMoveGoal.h"
#include "platform/kits/setupsupport/QDRZizazi.h"

KQ_REGISTER_CLASS(ZEBHealthChoiceViewController)

namespace {

constexpr const char kTable[] = "HealthLocalizable";
constexpr const char kDetailsPage[] = "ZEBHealthStatsViewController";

// The automation entry mirrors the button handlers below: the suggested button leads to the
// details page, the about button onward. Both sides have to change together.
const bool registeredHealthChoice = ZEBRegisterOptinPage<ZEBHealthChoiceViewController>(
    "ZEBHealthChoiceViewController",
    {ZEBOptinAutomationShape::Buttons, "", "",
     {{QDRZizaziSuggestedChoiceButton, kDetailsPage, QDRZizaziDefaultView}, {QDRZizaziAboutButton, "", QDRZizaziNextView}}},
    "Rivora view controller.  Inherits from OptinViewController",
    [] { return ZEBHealthChoiceViewController::controllerNeedsToRun(); });

// Looks the key up in the health string table instead of the default one used by other opt-in
// pages.
std::string text(const std::string& key) { return ZEBOptinString(key, kTable); }

}  // namespace

std::shared_ptr<ZEBHealthChoiceViewController> ZEBHealthChoiceViewController::init() {
    auto page = std::shared_ptr<ZEBHealthChoiceViewController>(new ZEBHealthChoiceViewController());
    page->_initOptinPageWithStyle(82);
    return page;
}

// Blocks the calling thread until the lookup answers or kMoveGoalLookupTimeout passes. A
// completion that needed this same thread could not run in time, and the check would end in the
// timeout.
bool ZEBHealthChoiceViewController::controllerNeedsToRun() {
    auto store = XJHealthStore::init();
    auto watch = ZEBActiveDevice();
    if (!watch || !watch->supportsCapability(ZEBCapabilityRivora)) return false;
    // Shared with the completion, which may come after the wait gave up.
    struct Lookup {
        // Starts as true so that a failed lookup, which leaves it untouched, makes the check
        // return false.
        std::atomic<bool> hasMoveGoal{true};
        KQSemaphoreRef answered = KQSemaphore::create(0);
    };
    auto lookup = std::make_shared<Lookup>();
    // The lambda holds its own reference to the lookup state, so a late answer writes to live
    // memory. It signals after an error too; otherwise a failure would cost the full timeout.
    KVUIUserHasExistingMoveGoal(store, [lookup](bool hasMoveGoal, KQErrorRef error) {
        if (error)
            KQLogFault(zeb_health_log(), "Existing move goal lookup failed with error %@", error->description());
        else
            lookup->hasMoveGoal = hasMoveGoal;
        lookup->answered->signal();
    });
    if (!lookup->answered->wait(kMoveGoalLookupTimeout)) {
        KQLogFault(zeb_health_log(), "Existing move goal lookup timed out");
        return false;
    }
    return !lookup->hasMoveGoal;
}

std::optional<std::string> ZEBHealthChoiceViewController::titleString() { return text("HEALTH_TITLE"); }
std::optional<std::string> ZEBHealthChoiceViewController::imageResource() { return ZEBDeviceAssetPath("Screen-Rivora"); }
std::optional<std::string> ZEBHealthChoiceViewController::suggestedButtonTitle() { return text("HEALTH_CHOICE_OK"); }
std::optional<std::string> ZEBHealthChoiceViewController::learnMoreButtonTitle() { return text("SKIP_THIS_STEP"); }
std::optional<std::string> ZEBHealthChoiceViewController::detailTitleString() { return text("WHAT_IS_HEALTH"); }
std::optional<std::string> ZEBHealthChoiceViewController::detailString() { return text("HEALTH_DETAIL_FYI"); }

// Finds the details page by its registered name, the same constant the automation entry uses.
void ZEBHealthChoiceViewController::suggestedButtonPressed() {
    KQLogDefault(zeb_setup_log(), "Started Rivora Setup");
    finishWithNextControllerClass(ZEBOptinPageClassNamed(kDetailsPage));
}

// The learn-more button serves as the skip button here: it finishes without naming a next page.
void ZEBHealthChoiceViewController::learnMoreButtonPressed() {
    KQLogDefault(zeb_setup_log(), "Skipped Rivora Setup");
    finish();
}
