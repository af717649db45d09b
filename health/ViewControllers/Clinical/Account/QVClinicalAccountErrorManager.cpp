/*
 * Compares the accounts it is given with a stored record of those already reported, and raises one
 * alert for the newly failing ones. Requests wait in a queue in state(), and a pass holds the
 * running flag from its read until its write is answered. A single failing account gets an alert
 * that can start a new login through reloginAccount, whose browser is taken down when the
 * completion notification arrives. Alerts and browser both go through present(), which looks up
 * the top controller at the moment of showing.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountErrorManager.h"

#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"

#include <deque>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// The input of one request, held by value so that the accounts, store and provider stay alive
// until its turn comes.
struct Pass {
    std::vector<XJClinicalAccountRef> accounts;
    std::shared_ptr<XJHealthStore> healthStore;
    std::shared_ptr<QVClinicalSourcesDataProvider> provider;
};

// Main queue only.
struct State {
    // A function rather than a window: it is asked at each lookup, so the current window is found.
    std::function<std::shared_ptr<UXWindow>()> window;
    // Requests still waiting, oldest first. The running one has already been moved out.
    std::deque<Pass> passes;
    bool running = false;
    // Holds the observation for the latest login browser; a new login replaces it.
    KQObserverToken reloginObservation;
};

// Made on first use and not destroyed at exit, so blocks still queued then don't meet a dead
// object. The test hook clears the fields in place, which keeps references to the state valid.
State& state() {
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([made] {
            made->window = nullptr;
            made->passes.clear();
            made->running = false;
            made->reloginObservation = nullptr;
        });
        return made;
    }();
    return *s;
}

void runNextPass();

// Each pass must end here once, after a failed read or after its write is answered. A path that
// skipped it would leave running set and hold up all later passes. The flag is cleared first
// because runNextPass returns at once while it is set.
void finishPass() {
    state().running = false;
    runNextPass();
}

// No new failure means no alert. The account is used just for a count of 1; with two or more, the
// alert names none.
void alertByCount(int newAlerts, const XJClinicalAccountRef& last, const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    if (newAlerts == 1) QVClinicalAccountErrorManager::_handleSingleAccountNeedsRelogin(last, provider);
    else if (newAlerts >= 2) QVClinicalAccountErrorManager::_handleMultipleAccountsNeedRelogin();
}

void runPass(Pass pass) {
    // Taken out first, because the call below moves pass into its own handler.
    auto store = pass.healthStore;
    store->getDefaultValueForKeyWithHandler(QVClinicalAccountsWithErrorPresentedKey, [pass = std::move(pass)](KQValue value, KQErrorRef error) {
        // Back to the main queue before the pass goes on, as state() and the alerts belong there.
        KQQueue::main()->async([pass, value, error] {
            // Without the record, each failing account would look new. The pass therefore raises
            // no alert and writes nothing, and the next one gets its turn.
            if (error) {
                KQLogError(XJLogQuillmere(), "Error retrieving list of presented accounts");
                finishPass();
                return;
            }
            KQDictionary presented = QVClinicalAccountErrorManager::_presentedAccountsFromArchive(value);
            int newAlerts = 0;
            XJClinicalAccountRef last;
            // Say the record holds B and C, and the list has A failing, B failing and C recovered.
            // A is added, B is skipped as already told, C is removed. The record becomes A and B,
            // newAlerts is 1 and last is A, so the alert names A. Recorded accounts that are not
            // in the list keep their entries.
            for (const auto& account : pass.accounts) {
                if (!account) continue;
                const KQValue key(account->identifier().UUIDString());
                if (!account->hasErrorState()) {
                    // Forgetting a recovered account is what lets its next failure be reported
                    // again.
                    presented.remove(key);
                } else if (!presented.contains(key)) {
                    // Entered at once, so an account listed twice is counted once.
                    presented.set(key, KQValue(true));
                    ++newAlerts;
                    last = account;
                }
            }
            auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(presented), true);
            auto provider = pass.provider;
            // The next pass waits for this write, so it reads what this one recorded.
            pass.healthStore->setDefaultValueForKeyCompletion(archive ? KQValue(*archive) : KQValue(), QVClinicalAccountsWithErrorPresentedKey,
                                                              [](bool ok, KQErrorRef writeError) {
                                                                  KQQueue::main()->async([ok, writeError] {
                                                                      // A failed write is logged, but the pass still ends
                                                                      // so that the queue moves on. Accounts missing from
                                                                      // the record can then be reported again.
                                                                      if (!ok) {
                                                                          KQLogError(XJLogQuillmere(), "Error setting list of presented accounts: %{private}@",
                                                                                     writeError);
                                                                      }
                                                                      finishPass();
                                                                  });
                                                              });
            // Runs without waiting for the write to be answered.
            alertByCount(newAlerts, last, provider);
        });
    });
}

// Called after each new request and after each finished pass. It starts the oldest request if none
// is running, and otherwise leaves the queue alone.
void runNextPass() {
    auto& s = state();
    if (s.running || s.passes.empty()) return;
    s.running = true;
    Pass next = std::move(s.passes.front());
    s.passes.pop_front();
    runPass(std::move(next));
}

// Over whatever is on top once the data-collection request, if it shows, is answered.
void present(const std::shared_ptr<UXViewController>& controller) {
    QVFitnessDiagnosticsRequestViewController::performWhenNoRequestShows([controller] {
        // Looked up inside the callback, since the top controller may have changed during the
        // wait. If there is none, the controller is dropped without being shown.
        if (auto top = QVClinicalAccountErrorManager::_topViewController()) top->presentViewControllerAnimatedCompletion(controller, true, nullptr);
    });
}

}  // namespace

void QVClinicalAccountErrorManager::setWindowProvider(std::function<std::shared_ptr<UXWindow>()> provider) {
    state().window = std::move(provider);
}

// Anything that can't be read as the record counts as "nobody told yet" and gives an empty
// dictionary.
KQDictionary QVClinicalAccountErrorManager::_presentedAccountsFromArchive(const KQValue& value) {
    if (!value.isData()) return {};
    // Limits decoding to the kinds of value the record is made of.
    const KQClassSet allowed{KQValueClasses::dictionary(), KQValueClasses::string(), KQValueClasses::number()};
    KQErrorRef error;
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClasses(allowed, value.dataValue(), &error);
    if (!root.isDictionary()) return {};
    KQDictionary presented;
    for (const auto& [key, flag] : root.dictionaryValue()) {
        // Entries of the wrong type are dropped one by one, and the rest of the record survives.
        if (key.isString() && flag.isNumber()) presented.set(key, flag);
    }
    return presented;
}

void QVClinicalAccountErrorManager::presentErrorsIfNecessaryForAccounts(const std::vector<XJClinicalAccountRef>& accounts,
                                                                        const std::shared_ptr<XJHealthStore>& healthStore,
                                                                        const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    if (!healthStore) return;
    // The list is copied, because the caller's vector may be gone by the time the block runs.
    Pass pass{accounts, healthStore, provider};
    KQQueue::main()->async([pass = std::move(pass)]() mutable {
        state().passes.push_back(std::move(pass));
        runNextPass();
    });
}

void QVClinicalAccountErrorManager::reloginAccount(const XJClinicalAccountRef& account,
                                                   const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    if (!provider) return;
    provider->beginReloginSessionForAccountCompletion(account, [](std::shared_ptr<UXInAppBrowserViewController> browser) {
        if (!browser) return;
        present(browser);
        auto& s = state();
        // The earlier observation goes first; otherwise two logins in a row would run the
        // dismissal twice for one notification.
        KQNotificationCenter::defaultCenter().removeObserver(s.reloginObservation);
        s.reloginObservation = KQNotificationCenter::defaultCenter().addObserverForName(
            QVClinicalOnboardingOauthViewControllerCompletionNotification, nullptr, KQQueue::main(),
            [](const KQNotification& notification) { _dismissReloginViewController(notification); });
    });
}

// Works once per login: it dismisses whatever the outcome, as the notification's content is not
// looked at, and then gives up the observation.
void QVClinicalAccountErrorManager::_dismissReloginViewController(const KQNotification&) {
    if (auto top = _topViewController()) top->dismissViewControllerAnimatedCompletion(true, nullptr);
    auto& s = state();
    KQNotificationCenter::defaultCenter().removeObserver(s.reloginObservation);
    s.reloginObservation = nullptr;
}

// The account must not be null; alertByCount passes one that was counted in the pass. If it has no
// gateway, the message is formatted with an empty name.
void QVClinicalAccountErrorManager::_handleSingleAccountNeedsRelogin(const XJClinicalAccountRef& account,
                                                                     const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_CONNECTION_ERROR_ALERT_TITLE"),
        KQFormat(XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_CONNECTION_ERROR_ALERT_MESSAGE_SINGLE"),
                 account->gateway() ? account->gateway()->title() : std::string()),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    // The handler holds the account and provider itself, as the pass may be long over when the
    // user taps.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_RECONNECT_ACCOUNT"), UXAlertActionStyle::Default,
        [account, provider](UXAlertAction&) { reloginAccount(account, provider); }));
    present(alert);
}

// With several accounts there is no single one to reconnect, so the alert just informs.
void QVClinicalAccountErrorManager::_handleMultipleAccountsNeedRelogin() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_CONNECTION_ERROR_ALERT_TITLE"),
        XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_CONNECTION_ERROR_ALERT_MESSAGE_MULTIPLE"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, nullptr));
    present(alert);
}

// Prefers the top page of the root's navigation controller, then that controller, then the root
// itself. Null means there is no window or no root yet, and callers must check for it.
std::shared_ptr<UXViewController> QVClinicalAccountErrorManager::_topViewController() {
    auto& s = state();
    auto window = s.window ? s.window() : nullptr;
    if (!window) return nullptr;
    auto root = window->rootViewController();
    if (!root) return nullptr;
    if (auto navigation = root->navigationController()) {
        if (auto top = navigation->topViewController()) return top;
        return navigation;
    }
    return root;
}
