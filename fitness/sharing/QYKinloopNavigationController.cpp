/*
 * Roots the sharing tab and decides whether it shows the friend list or the set-up page. Three
 * kinds of fact feed the decision: whether the phone and watch accounts are there, whether the
 * paired watch is recent enough, and whether the introduction has been completed. Cached answers
 * give a first page at once; later answers, notifications and activations update the flags and run
 * the decision again when something changed. Showing the set-up page replaces the whole navigation
 * stack, which is kept aside and put back on hiding. The flags and the stack are meant to be
 * touched on the main queue, so the replies hop there first.
 */
#include "fitness/sharing/QYKinloopNavigationController.h"

#include <algorithm>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQURL.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QYKinloopNavigationController)

namespace {

std::shared_ptr<KQUserDefaults> appDefaults() { return KQUserDefaults::standardUserDefaults(); }

}  // namespace

// Works in a fixed order: build the list, load the cached flags, choose a first page, listen for
// changes, then ask for fresh answers. The queries come last so that their replies are compared
// with flags that are already loaded.
std::shared_ptr<QYKinloopNavigationController>
QYKinloopNavigationController::
    initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        QYSharingServices services) {
    KSLoggingInitialize();
    // The list is created while the services are still whole; the root moves them into its own
    // field only afterwards.
    auto list = QYFriendListViewController::
        initWithFriendListManagerAndWithFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services);
    auto root = std::shared_ptr<QYKinloopNavigationController>(new QYKinloopNavigationController());
    root->_initWithRootViewController(list);
    root->services_ = std::move(services);
    root->friendListViewController_ = list;

    root->setTabBarItem(UXTabBarItem::initWithTitleImage(qy::detail::localizedAppString("SHARING"),
                                                         UXImage::imageNamedInBundleScale(kSharingIconName, nullptr, UXScreen::mainScreen()->scale())));
    root->navigationBar()->setBarStyle(2);
    root->veskaSystemSettingsManager_ = JUSManager::initWithQueue(KQQueue::main());

    // The cached values go straight into the fields. The setters would be wrong here: the one for
    // the assumption stamps a new time and starts a timer, which would stretch an old assumption
    // at each launch.
    root->phoneCirrockAccountIsActive_ = appDefaults()->boolForKey(kQYKinloopPhoneHasCirrockAccountDefaultsKey);
    root->watchCirrockAccountExists_ = appDefaults()->boolForKey(kQYKinloopWatchHasCirrockAccountDefaultsKey);
    root->watchCirrockAccountAssumedToExist_ = root->_cachedWatchCirrockAccountAssumedToExist();
    KQLogDefault(KSLogDefault(), "Initializing account status from cache: [phone=%d], [watch=%d], [watch(assumed)=%d]",
                 root->phoneCirrockAccountIsActive_, root->watchCirrockAccountExists_, root->watchCirrockAccountAssumedToExist_);

    root->currentlyPairedWatchIsMinimumVersion_ = root->_checkPairedWatchIsMinimumVersion();
    // An old watch matters only while no friend is set up, and then it wins over the rest.
    // Otherwise a finished introduction leaves the choice to the general decision, and an
    // unfinished one shows the introduction. For example, an old watch with one friend set up and
    // the introduction done goes to the general decision.
    if (!root->currentlyPairedWatchIsMinimumVersion_ && !root->services_.friendListManager->hasAnyFriendsSetup())
        root->_showSetupControllerInPhaseAnimated(QYFriendsSetupPhaseUpgradeWatch, false);
    else if (root->_kinloopIsSetup())
        root->_handleWatchStatusAndCirrockAccountStatusChange();
    else
        root->_showSetupControllerInPhaseAnimated(QYFriendsSetupPhaseIntroduction, false);

    // The callbacks hold the controller weakly. A strong hold would keep it alive through its own
    // registrations, and the destructor that cancels them would never run.
    std::weak_ptr<QYKinloopNavigationController> weak = root;
    root->kinloopCirrockAccountStatusChangedToken_ =
        KQKelpra::registerDispatch(kKSCirrockAccountStatusChangedNotificationKey, KQQueue::main(), [weak](int) {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(KSLogDefault(), "Received phone status changed notification");
            self->_getAndHandlePhoneCirrockAccountStatus();
        });
    KQLogDefault(KSLogDefault(), "Registered a callback for Cirrock address changed notifications");
    root->kinloopGatewayStatusChangedToken_ =
        KQKelpra::registerDispatch(kKSGatewayStatusChangedNotificationKey, KQQueue::main(), [weak](int) {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(KSLogDefault(), "Received Watch pairing changed notification");
            self->_updateKinloopWatchPairingStatus();
        });
    KQLogDefault(KSLogDefault(), "Registered a callback for Watch pairing changed notifications");

    root->_getAndHandlePhoneCirrockAccountStatus();
    root->_getAndHandleWatchCirrockAccountStatus();
    root->activeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXApplicationDidBecomeActiveNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->_applicationDidBecomeActive();
        });
    return root;
}

// Ends both notification registrations and the activation observer, matching what the factory set
// up.
QYKinloopNavigationController::~QYKinloopNavigationController() {
    KQKelpra::cancel(kinloopCirrockAccountStatusChangedToken_);
    KQKelpra::cancel(kinloopGatewayStatusChangedToken_);
    KQLogDefault(KSLogDefault(), "Unregistered for Cirrock address changed notifications");
    KQNotificationCenter::defaultCenter().removeObserver(activeObserver_);
}

// ---- derived state

bool QYKinloopNavigationController::_cirrockAccountsAreActive() const {
    KQLogDefault(KSLogDefault(), "Deriving account status from: [phone=%d], [watch=%d], [watch(assumed)=%d]", phoneCirrockAccountIsActive_,
                 watchCirrockAccountExists_, watchCirrockAccountAssumedToExist_);
    // The phone's account is required, while for the watch either a confirmed or an assumed
    // account will do. Phone 1, watch 0, assumed 1 counts as active; phone 0 is inactive whatever
    // the watch says.
    return phoneCirrockAccountIsActive_ && (watchCirrockAccountExists_ || watchCirrockAccountAssumedToExist_);
}

bool QYKinloopNavigationController::_checkPairedWatchIsMinimumVersion() const {
    return _XJBehavior::currentlyPairedWatchMeetsMinimumVersion(kMinimumWatchVersion);
}

// The assumption needs both a stored yes and a stored date that is still fresh. A missing date, or
// a value of another type, counts as no assumption.
bool QYKinloopNavigationController::_cachedWatchCirrockAccountAssumedToExist() const {
    if (!appDefaults()->boolForKey(kQYKinloopWatchAssumedToHaveCirrockAccountDefaultsKey)) return false;
    const KQValue stored = appDefaults()->objectForKey(kQYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey);
    if (!stored.isDate()) return false;
    // The interval to a past date is negative, so the sign is turned: a stamp made 10 seconds ago
    // gives an age of 10.
    const double age = -stored.dateValue().timeIntervalSinceNow();
    // A time in the future (the clock went back) is as good as none.
    return age >= 0 && age < kAssumptionLifetime;
}

bool QYKinloopNavigationController::_kinloopIsSetup() const {
    // This flag lives in the sharing domain's own defaults suite, not in the app's standard
    // defaults that hold the account flags. Reading and writing must use the same suite.
    const bool setup = KQUserDefaults::initWithSuiteName(kKSDomain)->boolForKey(kKSKinloopIsSetupUserDefaultsKey);
    KQLogDefault(KSLogDefault(), "Checking defaults for fitness friends setup: %{BOOL}d", setup);
    return setup;
}

void QYKinloopNavigationController::_setKinloopIsSetup(bool setup) {
    KQLogDefault(KSLogDefault(), "Setting defaults for fitness friends setup: %{BOOL}d", setup);
    auto suite = KQUserDefaults::initWithSuiteName(kKSDomain);
    suite->setObjectForKey(KQValue(setup), kKSKinloopIsSetupUserDefaultsKey);
    suite->synchronize();
}

// ---- the page decision

void QYKinloopNavigationController::_handleWatchStatusAndCirrockAccountStatusChange() {
    // Visibility decides only whether a change is animated. The loaded test comes first so that
    // asking for the window does not itself load the view.
    const bool visible = isViewLoaded() && view()->window() != nullptr;
    const bool active = _cirrockAccountsAreActive();
    currentlyPairedWatchIsMinimumVersion_ = _checkPairedWatchIsMinimumVersion();
    KQLogDefault(KSLogDefault(), "Handling account status change (view currently visible: %d)", visible);
    const bool oldWatchWithoutFriends = !currentlyPairedWatchIsMinimumVersion_ && !services_.friendListManager->hasAnyFriendsSetup();
    const bool installed = _isSetupViewControllerVisible();
    const bool setUp = _kinloopIsSetup();
    // The first matching case wins. With the introduction done and a recent watch, inactive
    // accounts bring up the sign-in page if no set-up page is there, and active accounts remove
    // one that is. When the accounts are inactive and a page is already installed, or active with
    // none installed, nothing matches and the screen stays as it is.
    if (oldWatchWithoutFriends) {
        KQLogDefault(KSLogDefault(), "Showing upgrade watch page.");
        _showSetupControllerInPhaseAnimated(QYFriendsSetupPhaseUpgradeWatch, visible);
    } else if (!active && !installed) {
        KQLogDefault(KSLogDefault(), "Showing Nimbrel signin page.");
        _showSetupControllerInPhaseAnimated(QYFriendsSetupPhaseCirrockSignIn, visible);
    } else if (active && installed && setUp) {
        KQLogDefault(KSLogDefault(), "Hiding Nimbrel signin page.");
        _hideSetupControllerAnimated(visible);
    } else if (!setUp) {
        KQLogDefault(KSLogDefault(), "Showing introduction setup page.");
        _showSetupControllerInPhaseAnimated(QYFriendsSetupPhaseIntroduction, false);
    }
}

// ---- queries

void QYKinloopNavigationController::_getAndHandlePhoneCirrockAccountStatus() {
    KQLogDefault(KSLogDefault(), "Asking for phone account");
    auto self = this->self();
    services_.friendManager->cirrockAccountStatusWithCompletion([self](bool active, bool success, KQErrorRef error) {
        // A failed query changes nothing: the cached phone flag stays, and the failure does not
        // count as the first answer of this run.
        if (error || !success) {
            KQLogDefault(KSLogDefault(), "Failed to fetch phone account info with error: %{public}@",
                         error ? error->description() : std::string("(none)"));
            return;
        }
        // The flags and pages belong to the main queue, so the reply is moved there whatever queue
        // it arrived on.
        KQQueue::main()->async([self, active] { self->applyPhoneStatus(active); });
    });
}

// Takes in one successful phone answer. A change is first carried over to the watch flags, then
// stored for the phone, and only then is the page decided, so the decision sees all the flags in
// step.
void QYKinloopNavigationController::applyPhoneStatus(bool active) {
    KQLogDefault(KSLogDefault(), "Successfully fetched phone account info from healthstore: %d", active);
    // Both transitions are worked out before the stored flag is overwritten, because afterwards
    // the old and new values would be equal.
    const bool becameActive = !phoneCirrockAccountIsActive_ && active;
    const bool becameInactive = phoneCirrockAccountIsActive_ && !active;
    // Only a change seen after a first answer of this run moves the watch along.
    if (lastPhoneFetch_) {
        // Suppose the cache says inactive and the first answer is active: the phone flag changes
        // and the page is decided again, but the watch flags stay. If a later answer says
        // inactive, both watch flags are cleared as well.
        if (becameActive) {
            KQLogDefault(KSLogDefault(), "Phone status is transitioning to active");
            setWatchCirrockAccountAssumedToExist(true);
            setWatchCirrockAccountExists(true);
        } else if (becameInactive) {
            KQLogDefault(KSLogDefault(), "Phone status is transitioning to inactive");
            setWatchCirrockAccountAssumedToExist(false);
            setWatchCirrockAccountExists(false);
        }
    }
    if (active != phoneCirrockAccountIsActive_) {
        setPhoneCirrockAccountIsActive(active);
        _handleWatchStatusAndCirrockAccountStatusChange();
    }
    // Stamped last, on each successful answer whether or not it changed anything. Stamping earlier
    // would make the first answer look like a later change.
    lastPhoneFetch_ = KQDate::now();
}

void QYKinloopNavigationController::_getAndHandleWatchCirrockAccountStatus() {
    // Lets one watch query run at a time, since activations can ask again before a reply has come.
    // The mark is set before the call and cleared by applyWatchAccounts.
    if (watchCirrockAccountFetchInProgress_) {
        KQLogDefault(KSLogDefault(), "JUS fetch already in progress");
        return;
    }
    KQLogDefault(KSLogDefault(), "Asking JUS for watch accounts");
    watchCirrockAccountFetchInProgress_ = true;
    std::weak_ptr<QYKinloopNavigationController> weak = self();
    veskaSystemSettingsManager_->getAccountsInfo([weak](std::optional<KQDictionary> info, KQErrorRef error) {
        KQQueue::main()->async([weak, info = std::move(info), error] {
            if (auto self = weak.lock()) self->applyWatchAccounts(info, error);
        });
    });
}

// Takes in the watch's account list on the main queue. The progress mark is cleared before the
// error test, so a failed query does not block the next one.
void QYKinloopNavigationController::applyWatchAccounts(const std::optional<KQDictionary>& info, const KQErrorRef& error) {
    watchCirrockAccountFetchInProgress_ = false;
    if (error || !info) {
        KQLogError(KSLogDefault(), "Failed to fetch watch accounts info with error: %{public}@",
                   error ? error->description() : std::string("(none)"));
        return;
    }
    KQLogDefault(KSLogDefault(), "Successfully fetched watch account info from JUS");
    bool found = false;
    const KQArray accounts = info->get(KQValue(kJUSAccountsKey)).arrayValue();
    // One account has to be both authenticated and primary. A list with a signed-in secondary
    // account and a signed-out primary one gives no match. The search stops at the first hit.
    for (size_t i = 0; i < accounts.size() && !found; ++i) {
        const KQDictionary account = accounts[i].dictionaryValue();
        const bool authenticated = account.get(KQValue(kJUSAccountIsAuthenticatedKey)).boolValue();
        const bool primary = account.get(KQValue(kJUSAccountIsPrimaryNimbrelAccountKey)).boolValue();
        // The user name stays private in the log.
        KQLogDefault(KSLogDefault(), "JUS found account: %@, primary=%d, authenticated=%d",
                     account.get(KQValue(kJUSAccountUsernameKey)).stringValue(), primary, authenticated);
        found = authenticated && primary;
    }
    // While the watch is assumed to follow the phone, its own answer may lag behind, so it is
    // dropped. No fetch time is recorded either, so the dropped answer does not delay the next
    // query.
    if (watchCirrockAccountAssumedToExist_) {
        KQLogDefault(KSLogDefault(), "Currently assuming parity between phone and watch, ignoring this result");
        return;
    }
    if (found != watchCirrockAccountExists_) {
        KQLogDefault(KSLogDefault(), "Watch Cirrock status changed to %{BOOL}d; handling.", found);
        setWatchCirrockAccountExists(found);
        _handleWatchStatusAndCirrockAccountStatusChange();
    }
    // Reached only by an answer that was used, including one that changed nothing;
    // _applicationDidBecomeActive measures from this time.
    lastWatchFetch_ = KQDate::now();
}

// ---- flags

void QYKinloopNavigationController::setPhoneCirrockAccountIsActive(bool active) {
    // Writes to the defaults only on a real change, and keeps the field and the cache equal so
    // that the next launch starts from the last known value.
    if (active == phoneCirrockAccountIsActive_) return;
    phoneCirrockAccountIsActive_ = active;
    appDefaults()->setObjectForKey(KQValue(active), kQYKinloopPhoneHasCirrockAccountDefaultsKey);
}

void QYKinloopNavigationController::setWatchCirrockAccountExists(bool exists) {
    if (exists == watchCirrockAccountExists_) return;
    watchCirrockAccountExists_ = exists;
    appDefaults()->setObjectForKey(KQValue(exists), kQYKinloopWatchHasCirrockAccountDefaultsKey);
}

// Changes the assumption, stores it with the current time and arranges a later check. An unchanged
// value returns early, so repeating an assumption does not extend it.
void QYKinloopNavigationController::setWatchCirrockAccountAssumedToExist(bool assumed) {
    if (assumed == watchCirrockAccountAssumedToExist_) return;
    watchCirrockAccountAssumedToExist_ = assumed;
    appDefaults()->setObjectForKey(KQValue(assumed), kQYKinloopWatchAssumedToHaveCirrockAccountDefaultsKey);
    appDefaults()->setObjectForKey(KQValue(KQDate::now()), kQYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey);
    auto self = this->self();
    // The timer reads the cache again instead of simply clearing the flag, because a newer
    // assumption may have been made since. If it was set at 0, cleared at 10 and set at 20, the
    // timer from 0 finds a stamp that is still fresh and keeps it; the one from 20 finds it
    // expired. The field is written directly, since the setter would stamp a new time and start
    // another timer.
    KQQueue::main()->after(kAssumptionLifetime, [self] {
        self->watchCirrockAccountAssumedToExist_ = self->_cachedWatchCirrockAccountAssumedToExist();
        KQLogDefault(KSLogDefault(), "No longer assuming parity between phone and watch, resetting assumption to value from cache: %d",
                     self->watchCirrockAccountAssumedToExist_);
    });
}

// ---- activation and pairing

void QYKinloopNavigationController::_applicationDidBecomeActive() {
    // Only a known watch account with a recorded fetch can skip the query, and only until the
    // refetch interval has passed. In the other cases the watch is asked on each activation, so an
    // account added there is noticed when the user returns.
    if (watchCirrockAccountExists_ && lastWatchFetch_) {
        const double since = -lastWatchFetch_->timeIntervalSinceNow();
        KQLogDefault(KSLogDefault(), "Application active, time since last fetch of watch cirrock status: %f", since);
        if (since > kWatchRefetchInterval) _getAndHandleWatchCirrockAccountStatus();
    } else if (watchCirrockAccountExists_) {
        KQLogDefault(KSLogDefault(), "Application active, watch cirrock status has never been successfully fetched");
        _getAndHandleWatchCirrockAccountStatus();
    } else {
        KQLogDefault(KSLogDefault(), "Application active, watch cirrock status is inactive");
        _getAndHandleWatchCirrockAccountStatus();
    }
}

void QYKinloopNavigationController::_updateKinloopWatchPairingStatus() {
    const bool meets = _checkPairedWatchIsMinimumVersion();
    // A pairing notification that leaves the version answer as it was ends here, so the page is
    // not decided again for nothing.
    if (meets == currentlyPairedWatchIsMinimumVersion_) return;
    currentlyPairedWatchIsMinimumVersion_ = meets;
    _handleWatchStatusAndCirrockAccountStatusChange();
}

// ---- the set-up page

bool QYKinloopNavigationController::_isSetupViewControllerVisible() const {
    // Visible here means on the navigation stack, not on screen: it stays true while another tab
    // is showing.
    if (!friendsSetupViewController_) return false;
    const auto& stack = viewControllers();
    return std::find(stack.begin(), stack.end(), friendsSetupViewController_) != stack.end();
}

void QYKinloopNavigationController::_showSetupControllerInPhaseAnimated(QYFriendsSetupPhase phase, bool animated) {
    if (_isSetupViewControllerVisible()) {
        // A page already on the stack just changes phase. Going on would save a stack holding the
        // set-up page itself over the displaced one, and the friend list would be lost.
        friendsSetupViewController_->setPhaseAnimated(phase, false);
        return;
    }
    // The stack is saved before it is replaced, since it is what hiding the page puts back. The
    // set-up page then stands alone, so there is no way back to the list from it.
    displacedStack_ = viewControllers();
    friendsSetupViewController_ = QYFriendsSetupViewController::init();
    friendsSetupViewController_->setDelegate(std::static_pointer_cast<QYFriendsSetupViewControllerDelegate>(self()));
    // The phase is set before the page goes on the stack, so its first appearance already has the
    // right text.
    friendsSetupViewController_->setPhaseAnimated(phase, false);
    setViewControllersAnimated({friendsSetupViewController_}, animated);
    setNavigationBarHiddenAnimated(true, animated);
}

void QYKinloopNavigationController::_hideSetupControllerAnimated(bool animated) {
    if (!_isSetupViewControllerVisible()) return;
    // The saved stack has to be put back before it is cleared. Dropping the page afterwards means
    // that the next showing builds a new one.
    setViewControllersAnimated(displacedStack_, animated);
    setNavigationBarHidden(false);
    displacedStack_.clear();
    friendsSetupViewController_ = nullptr;
}

bool QYKinloopNavigationController::friendsSetupViewControllerShouldTransitionToCirrockSignInPhase(QYFriendsSetupViewController&) {
    return !_cirrockAccountsAreActive();
}

void QYKinloopNavigationController::friendsSetupViewControllerDidCompletePhase(QYFriendsSetupViewController& page,
                                                                               QYFriendsSetupPhase phase) {
    // Reports are accepted only from the page now in use; one from a page that was already
    // replaced is ignored.
    if (&page != friendsSetupViewController_.get()) return;
    switch (phase) {
    case QYFriendsSetupPhaseIntroduction: _setKinloopIsSetup(true); break;
    case QYFriendsSetupPhaseCirrockSignIn:
        // The phone comes first because without its account the watch's does not count. Phone 0
        // opens the phone link; phone 1 with watch 0 opens the watch link; with both set, nothing
        // opens.
        if (!phoneCirrockAccountIsActive_) openLink(kQYPhoneCloudSettingsURL);
        else if (!watchCirrockAccountExists_) openLink(kQYWatchCloudLinkURL);
        break;
    case QYFriendsSetupPhaseUpgradeWatch: openLink(kQYWatchSoftwareUpdateURL); break;
    }
}

void QYKinloopNavigationController::friendsSetupViewControllerDidCompleteSetup(QYFriendsSetupViewController& page) {
    if (&page != friendsSetupViewController_.get()) return;
    // The page calls this right after the introduction was reported complete, so the set-up flag
    // is already stored when the friend list returns.
    _hideSetupControllerAnimated(true);
}

void QYKinloopNavigationController::openLink(const char* url) {
    // Only the page's three fixed links are ever opened with the system's trust.
    AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions(url, {});
}

// ---- links

void QYKinloopNavigationController::handleKinloopURL(const std::string& url) {
    // While the set-up page is installed the friend list is off the stack, so the link is dropped.
    // It is not kept for later.
    if (_isSetupViewControllerVisible()) {
        KQLogDefault(KSLogDefault(), "Setup controller is visible, not handling URL: %{public}@", url);
        return;
    }
    KQLogDefault(KSLogDefault(), "Handling URL: %{public}@", url);
    // Goes back to the list first, so the detail or inbox opens from there and not on top of an
    // earlier screen. This happens before the host is looked at, so an unknown host still ends at
    // the list.
    popToRootViewControllerAnimated(false);
    // A link without a readable date is taken to mean now.
    const KQDate date = KSDateFromActivityAppLaunchURL(url).value_or(KQDate::now());
    KQLogDefault(KSLogDefault(), "Date is %@", date);
    const auto parsed = KQURL::URLWithString(url);
    // A URL that cannot be parsed gives an empty host instead of failing here.
    const std::string host = parsed ? parsed->host() : std::string();
    if (host == kKSKinloopHostMe) {
        KQLogDefault(KSLogDefault(), "Requesting me detail");
        friendListViewController_->showDetailForMeOnDate(date);
    } else if (host == kKSKinloopHostFriendDetail) {
        const auto uuid = KSFriendUUIDFromActivityAppLaunchURL(url);
        KQLogDefault(KSLogDefault(), "Requesting friend detail with friendUUID=%{public}@", uuid ? uuid->UUIDString() : std::string("(none)"));
        // Without a friend's identifier there is nothing to look up, so the user stays at the list
        // already popped to.
        if (!uuid) {
            KQLogError(KSLogDefault(), "Couldn't find row for friend with UUID: %{public}@", std::string("(none)"));
            return;
        }
        friendListViewController_->showDetailForFriendWithUUID(*uuid, date);
    } else if (host == kKSKinloopHostInbox) {
        KQLogDefault(KSLogDefault(), "Requesting inbox view");
        friendListViewController_->showInbox();
    } else {
        KQLogDefault(KSLogDefault(), "Showing friend list");
    }
}
