/*
 * Declares the controller, the defaults keys and the links the set-up page opens. For the phone
 * and the watch it holds an account flag and an optional last-fetch time; the watch also has an
 * assumed flag and a fetch-in-progress flag, so a confirmed account and an assumed one stay
 * distinguishable. The controller co-owns the friend list and the set-up page, and the page
 * reports back through the delegate overrides. Instances have to live in a shared_ptr, because
 * self() relies on it.
 */
#pragma once

// The root of the sharing tab: a navigation controller over the friend
// list that follows the phone's and the watch's cloud accounts (cached
// across launches, kept current by two system-wide notifications, an
// activation refetch and two queries) and, from them, shows the friend list
// or the full-screen set-up page in one of its phases in place of the whole
// stack. It routes sharing links into the friend list. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/sharing/QYFriendListViewController.h"
#include "fitness/sharing/QYFriendsSetupViewController.h"
#include "fitness/sharing/QYSharingServices.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/media/ZEKMusicSync.h"
#include "platform/ui/UXNavigationController.h"

// Stored values are found by the text of the string, not by the constant's name: renaming the
// constant is harmless, while editing the string orphans what earlier launches saved.
inline constexpr const char kQYKinloopPhoneHasCirrockAccountDefaultsKey[] = "QYKinloopPhoneHasCirrockAccountDefaultsKey";
inline constexpr const char kQYKinloopWatchHasCirrockAccountDefaultsKey[] = "QYKinloopWatchHasCirrockAccountDefaultsKey";
inline constexpr const char kQYKinloopWatchAssumedToHaveCirrockAccountDefaultsKey[] = "QYKinloopWatchAssumedToHaveCirrockAccountDefaultsKey";
// Spelt so by the app since its first release; stored values depend on it.
inline constexpr const char kQYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey[] =
    "QYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey";
// The three links the set-up page opens, and nothing else.
inline constexpr const char kQYPhoneCloudSettingsURL[] = "settingshost:root=BRENNOCK";
inline constexpr const char kQYWatchCloudLinkURL[] = "zizazi:root=GENERAL_LINK&path=LINK_WITH_NIMBREL_LINK";
inline constexpr const char kQYWatchSoftwareUpdateURL[] = "zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK";

class QYKinloopNavigationController : public UXNavigationController, public QYFriendsSetupViewControllerDelegate {
    KQ_CLASS(QYKinloopNavigationController, UXNavigationController)

public:
    static constexpr double kAssumptionLifetime = 600;
    static constexpr double kWatchRefetchInterval = 3600;
    static constexpr int64_t kMinimumWatchVersion = 5;

    // Takes the services by value, which copies shared pointers and not the services themselves.
    // The constructor is protected, so outside code obtains an instance here, already in the
    // shared_ptr that self() needs.
    static std::shared_ptr<QYKinloopNavigationController>
    initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        QYSharingServices services);
    ~QYKinloopNavigationController() override;

    void handleKinloopURL(const std::string& url);
    // The page comes in by reference, which does not keep it alive. An override that resets
    // friendsSetupViewController_ must not touch the page afterwards unless it holds its own
    // shared_ptr.
    bool friendsSetupViewControllerShouldTransitionToCirrockSignInPhase(QYFriendsSetupViewController& page) override;
    void friendsSetupViewControllerDidCompletePhase(QYFriendsSetupViewController& page, QYFriendsSetupPhase phase) override;
    void friendsSetupViewControllerDidCompleteSetup(QYFriendsSetupViewController& page) override;
    void _applicationDidBecomeActive();

    bool currentlyPairedWatchIsMinimumVersion() const { return currentlyPairedWatchIsMinimumVersion_; }
    bool phoneCirrockAccountIsActive() const { return phoneCirrockAccountIsActive_; }
    void setPhoneCirrockAccountIsActive(bool active);
    bool watchCirrockAccountExists() const { return watchCirrockAccountExists_; }
    void setWatchCirrockAccountExists(bool exists);
    bool watchCirrockAccountAssumedToExist() const { return watchCirrockAccountAssumedToExist_; }
    void setWatchCirrockAccountAssumedToExist(bool assumed);
    bool watchCirrockAccountFetchInProgress() const { return watchCirrockAccountFetchInProgress_; }
    // Returns a reference to the member, so it changes when the member does; copy the shared_ptr
    // to hold on to the page across calls that may replace it.
    const std::shared_ptr<QYFriendsSetupViewController>& friendsSetupViewController() const { return friendsSetupViewController_; }
    const std::optional<KQDate>& lastPhoneCirrockAccountFetchTimestamp() const { return lastPhoneFetch_; }
    const std::optional<KQDate>& lastWatchCirrockAccountFetchTimestamp() const { return lastWatchFetch_; }
    // Passing nullopt clears the time, leaving the same state as a controller that has not stored
    // a watch fetch yet.
    void setLastWatchCirrockAccountFetchTimestamp(std::optional<KQDate> date) { lastWatchFetch_ = date; }
    const std::shared_ptr<QYFriendListViewController>& friendListViewController() const { return friendListViewController_; }

    void _getAndHandlePhoneCirrockAccountStatus();
    void _getAndHandleWatchCirrockAccountStatus();
    void _handleWatchStatusAndCirrockAccountStatusChange();
    void _updateKinloopWatchPairingStatus();
    // Const, so it cannot update currentlyPairedWatchIsMinimumVersion_; the accessor of that name
    // keeps returning the old answer until the member is assigned separately.
    bool _checkPairedWatchIsMinimumVersion() const;
    void _showSetupControllerInPhaseAnimated(QYFriendsSetupPhase phase, bool animated);
    void _hideSetupControllerAnimated(bool animated);
    bool _isSetupViewControllerVisible() const;
    bool _kinloopIsSetup() const;
    void _setKinloopIsSetup(bool setup);
    bool _cachedWatchCirrockAccountAssumedToExist() const;
    bool _cirrockAccountsAreActive() const;

protected:
    QYKinloopNavigationController() = default;

private:
    // Info and error arrive together, and the optional keeps a missing reply distinct from a
    // dictionary that is merely empty.
    void applyWatchAccounts(const std::optional<KQDictionary>& info, const KQErrorRef& error);
    void applyPhoneStatus(bool active);
    // Takes a bare pointer. The link constants have static storage and stay valid after the call
    // returns, which the c_str() of a temporary string would not.
    void openLink(const char* url);
    // Gives a strong pointer sharing the existing ownership. It throws std::bad_weak_ptr when no
    // shared_ptr owns the object, so it cannot be used in the constructor or the destructor.
    std::shared_ptr<QYKinloopNavigationController> self() {
        return std::static_pointer_cast<QYKinloopNavigationController>(shared_from_this());
    }

    std::shared_ptr<QYFriendListViewController> friendListViewController_;
    QYSharingServices services_;
    // Plain integers: destroying them ends no registration, so that takes explicit code.
    int kinloopCirrockAccountStatusChangedToken_ = -1, kinloopGatewayStatusChangedToken_ = -1;
    bool currentlyPairedWatchIsMinimumVersion_ = false;
    bool phoneCirrockAccountIsActive_ = false, watchCirrockAccountExists_ = false, watchCirrockAccountAssumedToExist_ = false;
    bool watchCirrockAccountFetchInProgress_ = false;
    std::shared_ptr<QYFriendsSetupViewController> friendsSetupViewController_;
    // Owning pointers, so the controllers set aside for the set-up page survive while the
    // navigation stack does not hold them.
    std::vector<std::shared_ptr<UXViewController>> displacedStack_;
    std::shared_ptr<JUSManager> veskaSystemSettingsManager_;
    std::optional<KQDate> lastPhoneFetch_, lastWatchFetch_;
    // Declared last and therefore destroyed first, while the members above still exist.
    KQObserverToken activeObserver_;
};
