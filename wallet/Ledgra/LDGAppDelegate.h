/*
 * Declares one object that fills every delegate and observer role of the app, so that launch,
 * links, notifications and button presses all work on the same card controller. The public
 * overrides are entry points for the system, while the private methods turn foreground changes
 * into resource changes. Boolean fields record what has been done or is still owed, which lets
 * repeated callbacks be harmless.
 */
#pragma once

// The wallet app's delegate: launch and lifecycle, the resources it holds
// only while foreground-active, "crateon" deep links, quick actions,
// continued activities and state restoration, around the pass framework's
// pass-groups controller.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/kits/passes/QKPassesInterface.h"
#include "platform/location/KQLocation.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXHomeScreenServices.h"
#include "platform/ui/UXUserNotificationCenter.h"
#include "platform/ui/UXView.h"

// Compared for equality with a link's scheme; a link with another scheme is logged and not routed.
inline constexpr const char* LDGURLScheme = "crateon";
inline constexpr const char* LDGArchiveVersionKey = "archiveVersion";
// Written on save and compared for equality on restore, so changing it makes archives saved under
// another number be refused.
inline constexpr int64_t LDGArchiveVersion = 2;

// Instances must be owned by a shared pointer, since callbacks and registrations are built from
// self().
class LDGAppDelegate : public KQObject,
                       public UXApplicationDelegate,
                       public UXUserNotificationCenterDelegate,
                       public QKForegroundActiveArbiterObserver,
                       public UXHardwareButtonEventConsumer {
    KQ_CLASS(LDGAppDelegate, KQObject)

public:
    // Returns a delegate that is already registered with the arbiter and may already hold
    // foreground resources.
    static std::shared_ptr<LDGAppDelegate> init();
    ~LDGAppDelegate() override;

    bool applicationWillFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationWillEnterForeground(UXApplication& application) override;
    void applicationWillTerminate(UXApplication& application) override;
    void applicationDidEnterBackground(UXApplication& application) override;
    void applicationDidBecomeActive(UXApplication& application) override;
    void applicationPerformFetchWithCompletionHandler(UXApplication& application,
                                                     std::function<void(int64_t)> completion) override;
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                 const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    bool applicationContinueUserActivity(UXApplication& application, const UXUserActivity& activity) override;
    bool applicationShouldRestoreApplicationState(UXApplication& application, const UXStateCoder& coder) override;
    bool applicationShouldSaveApplicationState(UXApplication& application, UXStateCoder& coder) override;

    void foregroundActiveArbiterDidUpdateForegroundActiveState(QKUIForegroundActiveArbiter& arbiter,
                                                               QKForegroundActiveState state) override;
    void consumeDoublePressUpForButtonKind(int64_t kind) override;
    void userNotificationCenterOpenSettingsForNotification(UXUserNotificationCenter& center,
                                                           const UXNotification* notification) override;

    const std::shared_ptr<QKPassGroupsViewController>& cardsViewController() const { return cardsViewController_; }
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    KQURL applicationDocumentsDirectory() const;

    // Routing of one link, as done once the app is foreground-active and the
    // passes are up to date; whether a route acted on it.
    bool _routeURL(const KQURL& url);
    // Expects the card controller to exist, and is meant to run after the passes have been
    // updated.
    void _continueActivity(const UXUserActivity& activity);
    bool foregroundActive() const { return foregroundActive_; }
    // Can differ from foregroundActive(): termination releases the resources directly without
    // changing the active flag.
    bool foregroundActiveResourcesCreated() const { return foregroundActiveResourcesCreated_; }

protected:
    // Kept from outside callers so that instances come from init(), which sets up the queue and
    // the registration.
    LDGAppDelegate() = default;

private:
    void _setForegroundActive(bool foregroundActive);
    void _createForegroundActiveResources();
    void _destroyForegroundActiveResources();
    void _executeWhenApplicationForegroundActive(std::function<void()> block);
    // Needs a living shared owner, so it cannot be used in the constructor or destructor.
    std::shared_ptr<LDGAppDelegate> self() { return std::static_pointer_cast<LDGAppDelegate>(shared_from_this()); }

    std::shared_ptr<UXWindow> window_;
    KQQueueRef backgroundQueue_;
    bool foregroundActive_ = false;
    bool foregroundActiveResourcesCreated_ = false;
    // True from the start of the biometrics request until its final step on the main queue; blocks
    // a second request in between.
    bool fetchingAsynchronousForegroundActiveResources_ = false;
    // Set at launch and cleared by the first presentation of the initial state.
    bool needsOnScreenPresentation_ = false;
    // Set at launch and on each move to the background; cleared when an activation performs the
    // update.
    bool needsRegionSupportUpdate_ = false;
    // Filled only while inactive and emptied as a whole on activation.
    std::vector<std::function<void()>> blocksQueuedForForegroundExecution_;
    std::shared_ptr<KQLocationManager> requestManager_;
    std::shared_ptr<KQLocationInUseAssertion> inUseAssertion_;
    std::shared_ptr<UXInvalidatable> lockButtonObserver_;
    // Arrives later than the observer above, and stays null if the request gave nothing.
    std::shared_ptr<UXInvalidatable> lockButtonAssertion_;
    // Records that a begin call is outstanding, so each is matched by one end call.
    bool brightnessRampingAllowed_ = false;
    std::shared_ptr<UXUserNotificationCenter> notificationCenter_;
    // Set after the first authorization check whatever its outcome, so it also means that the
    // question has been dealt with.
    bool locationAuthorizationNotNeeded_ = false;
    std::shared_ptr<QKPassGroupsViewController> cardsViewController_;
};
