/*
 * Turns application events into actions on the wallet's card screen. Lifecycle callbacks are
 * passed to a shared foreground arbiter; its state comes back through the observer method, and
 * _setForegroundActive then creates or drops resources and runs deferred work. Links and continued
 * activities wait in a queue until the app is foreground-active, then have the passes updated, and
 * only then reach the router. The will-finish-launching step has to come first, because it creates
 * the controller that the other handlers act on. Callbacks that run later hold the delegate weakly
 * and look it up again.
 */
#include "wallet/Ledgra/LDGAppDelegate.h"

#include "platform/fs/KQRoot.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(LDGAppDelegate)

namespace {

// Splits a path so that the root slash counts as a component and empty parts do not. "/abc" gives
// {"/", "abc"}, a count of 2, and "/abc/view/" gives {"/", "abc", "view"}, a count of 3. The
// router relies on these counts, so a link with one identifier has count 2 and the identifier at
// index 1.
std::vector<std::string> pathComponents(const KQURL& url) {
    std::vector<std::string> components;
    const std::string path = url.path();
    if (path.empty()) return components;
    components.push_back("/");
    size_t start = 1;
    // The bound is inclusive on purpose: for "/" the start equals the size, where substr still
    // legally returns an empty string. That part is skipped and the result is just {"/"}.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) components.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return components;
}

// The URL after its host, for the private half of the log line.
std::string afterHost(const KQURL& url) {
    std::string rest = url.percentEncodedPath();
    if (!url.query().empty()) rest += "?" + url.query();
    return rest;
}

// A null controller is of no kind, so callers can pass the result of a lookup without checking it
// first.
bool isKind(const std::shared_ptr<UXViewController>& controller, const KQClass* cls) {
    return controller && controller->objectClass()->isSubclassOfClass(cls);
}

// Gives the bottom controller of a navigation stack, not the visible one. Null input, a controller
// that is not a navigation controller and an empty stack all give null, which lets calls be
// chained with isKind.
std::shared_ptr<UXViewController> firstOfStack(const std::shared_ptr<UXViewController>& controller) {
    auto navigation = std::dynamic_pointer_cast<UXNavigationController>(controller);
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    return navigation->viewControllers().front();
}

}  // namespace

// The order matters. The shared pointer must own the object before anything calls self(), and the
// background queue must exist before the foreground state is applied, since an active state can
// start work on that queue at once.
std::shared_ptr<LDGAppDelegate> LDGAppDelegate::init() {
    auto delegate = std::shared_ptr<LDGAppDelegate>(new LDGAppDelegate());
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = KQQoS::Background;
    delegate->backgroundQueue_ = KQQueue::serial("com.orvane.ldg.background", attributes);
    auto arbiter = QKUIForegroundActiveArbiter::sharedInstance();
    // Registration returns the current state, which is applied by hand here so that the delegate
    // starts in step instead of waiting for the next change.
    const QKForegroundActiveState state = arbiter->registerObserver(delegate);
    delegate->_setForegroundActive(state.foregroundActive);
    QKQIPCService::setForegroundActiveArbiter(arbiter);
    return delegate;
}

// Unregisters by raw pointer, because shared_from_this can no longer produce an owner once
// destruction has begun.
LDGAppDelegate::~LDGAppDelegate() { QKUIForegroundActiveArbiter::sharedInstance()->unregisterObserver(this); }

bool LDGAppDelegate::applicationWillFinishLaunchingWithOptions(UXApplication& application, const KQDictionary&) {
    auto arbiter = QKUIForegroundActiveArbiter::sharedInstance();
    // A launch into the background does not count as entering the foreground; in that case the
    // arbiter hears of it later from applicationWillEnterForeground.
    if (application.applicationState() != UXApplicationState::Background) arbiter->willEnterForeground();
    window_ = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
    cardsViewController_ = QKPassGroupsViewController::init();
    cardsViewController_->setWelcomeStateEnabled(true);
    window_->setRootViewController(cardsViewController_);
    // The cards are first placed off screen without animation. The flag set next makes the first
    // activation bring them on screen through presentInitialState.
    cardsViewController_->presentOffscreenAnimatedWithCompletionHandler(false, nullptr);
    needsOnScreenPresentation_ = true;
    needsRegionSupportUpdate_ = true;
    // Anything queued before this point is dropped, so only links and activities that arrive after
    // the controller exists are kept for the first activation.
    blocksQueuedForForegroundExecution_.clear();
    window_->makeKeyAndVisible();
    return true;
}

bool LDGAppDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) {
    notificationCenter_ = UXUserNotificationCenter::currentNotificationCenter();
    notificationCenter_->setDelegate(self());
    return true;
}

void LDGAppDelegate::applicationWillResignActive(UXApplication&) {
    QKUIForegroundActiveArbiter::sharedInstance()->willResignActive();
}

void LDGAppDelegate::applicationWillEnterForeground(UXApplication&) {
    QKUIForegroundActiveArbiter::sharedInstance()->willEnterForeground();
}

void LDGAppDelegate::applicationWillTerminate(UXApplication&) {
    // The arbiter is told first, then the resources are released directly, so the release does not
    // depend on the arbiter reporting a change. A second release finds the fields already null and
    // does nothing more.
    QKUIForegroundActiveArbiter::sharedInstance()->willTerminate();
    _destroyForegroundActiveResources();
}

// Closes whatever is presented over the cards, apart from two flows that must survive a trip to
// the background: payment setup, and an action started from a pass's detail screen.
void LDGAppDelegate::applicationDidEnterBackground(UXApplication&) {
    QKUIForegroundActiveArbiter::sharedInstance()->didEnterBackground();
    QKUIResetSharedRootAuthenticationContext();
    if (cardsViewController_) {
        auto presented = cardsViewController_->presentedViewController();
        bool keep = isKind(presented, QKPaymentSetupNavigationController::kqClass());
        if (!keep) {
            // The action flow is two levels deep: a navigation stack whose first controller is the
            // pass detail, which itself presents another stack whose first controller performs the
            // action. Both levels must match. A detail screen with nothing presented on it gives
            // null at the second level and is dismissed.
            auto first = firstOfStack(presented);
            if (isKind(first, QKPaymentPassDetailViewController::kqClass())) {
                auto action = firstOfStack(first->presentedViewController());
                keep = isKind(action, QKPerformActionViewController::kqClass()) ||
                       isKind(action, QKPeerPaymentPerformActionViewController::kqClass());
            }
        }
        if (!keep && presented) cardsViewController_->dismissViewControllerAnimatedCompletion(false, nullptr);
    }
    // Makes the next activation check region support again, as it may have changed while the app
    // was away.
    needsRegionSupportUpdate_ = true;
}

void LDGAppDelegate::applicationDidBecomeActive(UXApplication&) {
    QKUIForegroundActiveArbiter::sharedInstance()->didBecomeActive();
    // Outdated passes are reloaded before the first on-screen presentation. The flag stays set
    // during the delay, so the delayed block does both steps in order; with current passes the
    // presentation happens immediately in the other branch.
    if (cardsViewController_ && cardsViewController_->passesAreOutdated()) {
        std::weak_ptr<LDGAppDelegate> weak = self();
        KQQueue::main()->after(0.35, [weak] {
            auto strong = weak.lock();
            if (!strong || !strong->cardsViewController_) return;
            strong->cardsViewController_->reloadPasses();
            // The flag is tested when the block runs, not when it is scheduled. If two activations
            // each schedule a block, the second finds it cleared and only reloads.
            if (strong->needsOnScreenPresentation_) {
                strong->needsOnScreenPresentation_ = false;
                strong->cardsViewController_->presentInitialState();
            }
        });
    } else if (needsOnScreenPresentation_ && cardsViewController_) {
        needsOnScreenPresentation_ = false;
        cardsViewController_->presentInitialState();
    }
    // Runs at most once for each time the flag is set, at launch or on entering the background.
    // Without an available secure element the flag is left set, so a later activation can still do
    // the update.
    if (QKSecureElementIsAvailable() && needsRegionSupportUpdate_ && cardsViewController_) {
        needsRegionSupportUpdate_ = false;
        cardsViewController_->updateRegionSupportIfNecessary();
    }
    // The authorization check happens on the first activation only. The second flag is set whether
    // or not a request was made, so an answer of not determined does not lead to another prompt on
    // later activations. The manager is kept in a field and so outlives this call.
    if (!locationAuthorizationNotNeeded_ && !requestManager_) {
        if (KQLocationAuthorizationStatusForBundleIdentifier(QKPassesCoreBundleIdentifier) ==
            KQAuthorizationStatus::NotDetermined) {
            requestManager_ = KQLocationManagerForBundleIdentifier(QKPassesCoreBundleIdentifier);
            requestManager_->requestWhenInUseAuthorization();
        }
        locationAuthorizationNotNeeded_ = true;
    }
}

// Reloads passes only when a controller exists and the app is really in the background; otherwise
// it answers straight away. Both paths report new data, whatever the reload found.
void LDGAppDelegate::applicationPerformFetchWithCompletionHandler(UXApplication& application,
                                                                 std::function<void(int64_t)> completion) {
    if (cardsViewController_ && application.applicationState() == UXApplicationState::Background) {
        std::weak_ptr<LDGAppDelegate> weak = self();
        cardsViewController_->reloadPassesWithCompletion([weak, completion] {
            // The state is read again because the app may have come forward during the reload. If
            // it is still in the background, the passes are marked outdated so that the next
            // activation reloads them for display. The system's completion is called even when the
            // delegate is gone.
            auto strong = weak.lock();
            if (strong && strong->cardsViewController_ &&
                UXApplication::sharedApplication()->applicationState() == UXApplicationState::Background) {
                strong->cardsViewController_->setPassesAreOutdated(true);
            }
            completion(int64_t(UXBackgroundFetchResult::NewData));
        });
        return;
    }
    completion(int64_t(UXBackgroundFetchResult::NewData));
}

// The completion gets true in every case, including an unknown item type or a missing controller,
// so it says that the item was received and not that a screen was shown.
void LDGAppDelegate::applicationPerformActionForShortcutItemCompletionHandler(UXApplication&,
                                                                             const UXApplicationShortcutItem& item,
                                                                             std::function<void(bool)> completion) {
    if (cardsViewController_) {
        if (item.type() == QKQuickActionAddCardAction) {
            cardsViewController_->presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(0, std::nullopt, std::nullopt);
        } else if (item.type() == QKQuickActionOpenPassAction || item.type() == QKQuickActionLastTransactionAction) {
            const std::string uniqueID =
                item.userInfo() ? item.userInfo()->get(KQValue(QKQuickActionPassUniqueIDKKey)).stringValue() : "";
            cardsViewController_->presentPassWithUniqueIDAnimatedCompletionHandler(uniqueID, true, nullptr);
        }
    }
    completion(true);
}

// The true result means the link was accepted, not that a route matched: routing happens later and
// its result is discarded here. The link is captured by value because the block can outlive this
// call.
bool LDGAppDelegate::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&) {
    std::weak_ptr<LDGAppDelegate> weak = self();
    _executeWhenApplicationForegroundActive([weak, url] {
        auto strong = weak.lock();
        if (!strong || !strong->cardsViewController_) return;
        // The update can finish much later than the block that started it, so the delegate is
        // captured weakly once more instead of being kept alive by the pending completion.
        strong->cardsViewController_->updatePassesIfNecessaryWithCompletion([weak, url] {
            if (auto s = weak.lock()) s->_routeURL(url);
        });
    });
    return true;
}

// Follows the same two-stage wait as an opened link, so an activity that names a pass is handled
// only after the passes have been brought up to date.
bool LDGAppDelegate::applicationContinueUserActivity(UXApplication&, const UXUserActivity& activity) {
    std::weak_ptr<LDGAppDelegate> weak = self();
    _executeWhenApplicationForegroundActive([weak, activity] {
        auto strong = weak.lock();
        if (!strong || !strong->cardsViewController_) return;
        strong->cardsViewController_->updatePassesIfNecessaryWithCompletion([weak, activity] {
            if (auto s = weak.lock()) s->_continueActivity(activity);
        });
    });
    return true;
}

// The controller must exist for the activity types handled here; applicationContinueUserActivity
// checks this before it starts the update. Other types are ignored, and so is a pass identifier
// that is missing, empty or not a string.
void LDGAppDelegate::_continueActivity(const UXUserActivity& activity) {
    auto& cards = cardsViewController_;
    if (activity.activityType == QKViewPassUserActivityType) {
        const KQValue pass = activity.userInfo.get(KQValue(QKViewPassUserActivityPassKey));
        if (pass.isString() && !pass.stringValue().empty())
            cards->presentPassWithUniqueIDAnimatedCompletionHandler(pass.stringValue(), true, nullptr);
    } else if (activity.activityType == QKPassListUserActivityType) {
        cards->presentInitialState();
    } else if (activity.activityType == KQSearchableItemActionType) {
        const KQValue item = activity.userInfo.get(KQValue(KQSearchableItemActivityIdentifier));
        if (item.isString() && !item.stringValue().empty())
            cards->presentPassWithUniqueIDAnimatedCompletionHandler(item.stringValue(), true, nullptr);
    }
}

// Picks a route by host, then checks the shape of the link. For a host that takes one identifier,
// the path "/abc" gives count 2 and back() is "abc", while "/" gives count 1 and is refused. The
// result turns true only when a route has acted on the link.
bool LDGAppDelegate::_routeURL(const KQURL& url) {
    auto& cards = cardsViewController_;
    const std::vector<std::string> components = pathComponents(url);
    const size_t count = components.size();
    const std::string& host = url.host();
    bool routed = false;
    if (url.scheme() == LDGURLScheme && cards) {
        if (host == QKUserNotificationActionRoutePassUpdate) {
            // The assignment inside the condition is intended: routed takes the result of the
            // count test, and the call is made only when that is true. Two later routes use the
            // same form.
            if ((routed = count == 2)) cards->presentPassWithUpdateUserNotificationIdentifier(components.back());
        } else if (host == QKUserNotificationActionRouteViewPass) {
            if (count == 2) {
                cards->presentPassWithUniqueIDAnimatedDismissVCCompletionHandler(components.back(), true, true, nullptr);
                routed = true;
            } else if (count == 3) {
                const std::string& uniqueID = components[1];
                const std::string& action = components[2];
                // Set to true in advance and taken back in the last branch, so a new action added
                // to this chain counts as routed without further work.
                routed = true;
                if (action == QKPaymentPassActionTypeToString(1)) {
                    cards->presentActionViewControllerWithUniqueIDActionType(uniqueID, 1);
                } else if (action == QKPaymentPassActionTypeToString(2)) {
                    cards->presentActionViewControllerWithUniqueIDActionType(uniqueID, 2);
                } else if (action == QKUserNotificationViewPassPersistentEmulation) {
                    auto context = QKPassPresentationContext::init();
                    context->setAnimated(true);
                    context->setPersistentCardEmulation(true);
                    cards->presentPassWithUniqueIDContextDismissVCCompletionHandler(uniqueID, context, true, nullptr);
                } else if (action == QKUserNotificationActionRouteViewPassDetails) {
                    cards->presentPaymentPassDetailsWithUniqueIDAnimatedCompletionHandler(uniqueID, true, nullptr);
                } else {
                    routed = false;
                }
            }
        } else if (host == QKUserNotificationActionRouteViewTransaction) {
            // The first non-empty item with a known name wins, and the loop stops there so that
            // one link opens one screen. If the service identifier comes before the transaction
            // identifier in the query, the service identifier is used.
            for (const auto& [name, value] : url.queryItems()) {
                if (value.empty()) continue;
                if (name == QKUserNotificationActionQueryItemTransactionIdentifier) {
                    cards->presentTransactionDetailsForTransactionWithIdentifier(value);
                    routed = true;
                    break;
                }
                if (name == QKUserNotificationActionQueryItemServiceIdentifier) {
                    cards->presentTransactionDetailsForTransactionWithServiceIdentifier(value);
                    routed = true;
                    break;
                }
            }
        } else if (host == QKUserNotificationActionRouteSetAutomaticPresentation) {
            if ((routed = count == 2)) cards->presentAutomaticPresentationControllerForPassWithUniqueID(components.back());
        } else if (host == QKUserNotificationActionRouteAddValueAddedServicePass) {
            if ((routed = count == 2)) cards->addVASPassWithIdentifier(components.back());
        } else if (host == QKURLActionPaymentSetup) {
            // This route ignores the path, so extra components do not make the link fail.
            cards->presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(0, std::nullopt, std::nullopt);
            routed = true;
        } else if (host == QKURLActionPaymentSetupCardOnFile) {
            // A path component is optional here and in the next route. With count 2 it is passed
            // on, as the referrer here and as the payment network there; with any other count the
            // setup still opens, just without that value.
            cards->presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(
                2, count == 2 ? std::optional<std::string>(components[1]) : std::nullopt, std::nullopt);
            routed = true;
        } else if (host == QKURLActionPaymentSetupSelectProduct) {
            cards->presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(
                3, std::nullopt, count == 2 ? std::optional<std::string>(components[1]) : std::nullopt);
            routed = true;
        } else if (host == QKUserNotificationActionRoutePeerPaymentTopUp) {
            cards->presentPeerPaymentTopUp();
            routed = true;
        } else if (host == QKUserNotificationActionRoutePeerPaymentSetup) {
            std::optional<std::string> amount, currency, flowState, sender;
            // Unlike the transaction route, this loop reads the whole query, so the last non-empty
            // value wins when a name is repeated. Empty values are skipped and do not erase an
            // earlier one.
            for (const auto& [name, value] : url.queryItems()) {
                if (value.empty()) continue;
                if (name == QKUserNotificationActionQueryItemPeerPaymentSetupAmount) amount = value;
                else if (name == QKUserNotificationActionQueryItemPeerPaymentSetupCurrency) currency = value;
                else if (name == QKUserNotificationActionQueryItemPeerPaymentSetupFlowState) flowState = value;
                else if (name == QKUserNotificationActionQueryItemPeerPaymentSetupSenderAddress) sender = value;
            }
            std::optional<QKCurrencyAmount> currencyAmount;
            // An amount means nothing without its currency, so both must be present. If either is
            // missing the other is ignored, and the setup screen still opens without a preset sum.
            if (amount && currency) {
                currencyAmount = QKCurrencyAmountMake(KQDecimalNumber::fromString(*amount).stringValue(), *currency);
            }
            cards->presentPeerPaymentSetupWithCurrencyAmountFlowStateSenderAddress(
                currencyAmount, flowState ? QKPeerPaymentRegistrationFlowStateFromString(*flowState) : std::nullopt,
                sender);
            routed = true;
        }
    }
    // Also reached for a foreign scheme, a missing controller, an unknown host, or a known host
    // with the wrong number of path components.
    if (!routed) {
        // The rest of an outside link (identifiers, amounts, addresses) stays private.
        KQLogError(QKLogGeneral(), "didn't understand URL %{public}@://%{public}@%@", url.scheme(), host, afterHost(url));
    }
    return routed;
}

// Restoration needs an exact version match. With the current value of 2, an archive that holds 1
// is refused and the app starts fresh.
bool LDGAppDelegate::applicationShouldRestoreApplicationState(UXApplication&, const UXStateCoder& coder) {
    return coder.decodeIntegerForKey(LDGArchiveVersionKey) == LDGArchiveVersion;
}

// The version is written before the decision is made, so an archive that does get saved carries
// it. Saving is allowed only while the front of a pass is showing.
bool LDGAppDelegate::applicationShouldSaveApplicationState(UXApplication&, UXStateCoder& coder) {
    coder.encodeIntegerForKey(LDGArchiveVersion, LDGArchiveVersionKey);
    return cardsViewController_ && cardsViewController_->groupStackView()->isPresentingPassViewFront();
}

// The usual way in for state changes after init. Lifecycle methods do not set the state
// themselves, so the arbiter alone decides what counts as foreground-active.
void LDGAppDelegate::foregroundActiveArbiterDidUpdateForegroundActiveState(QKUIForegroundActiveArbiter&,
                                                                           QKForegroundActiveState state) {
    _setForegroundActive(state.foregroundActive);
}

// Arrives through the press observer registered with the foreground resources. The press is
// ignored while another screen is up or a pass is already being presented, so it cannot stack a
// second presentation on top.
void LDGAppDelegate::consumeDoublePressUpForButtonKind(int64_t) {
    if (!cardsViewController_) return;
    if (cardsViewController_->presentedViewController() || cardsViewController_->presentingPass()) return;
    cardsViewController_->presentDefaultPaymentPassAnimatedCompletionHandler(true, nullptr);
}

void LDGAppDelegate::userNotificationCenterOpenSettingsForNotification(UXUserNotificationCenter&,
                                                                       const UXNotification* notification) {
    if (!notification || !cardsViewController_) return;
    const KQValue pass = notification->content.userInfo.get(KQValue(QKLedgraBulletinPassUniqueIdentifierKey));
    if (pass.isString() && !pass.stringValue().empty())
        cardsViewController_->presentPassDetailsWithUniqueIDAnimatedCompletionHandler(pass.stringValue(), true, nullptr);
}

KQURL LDGAppDelegate::applicationDocumentsDirectory() const {
    return KQURL::fileURLWithPath(KQRoot::resolve("/var/owner/Documents/"));
}

// Brings three things in line with the new state: resources, deferred blocks and backlight
// ramping. Each is compared with its own record, so repeating the same state does not create or
// release anything twice.
void LDGAppDelegate::_setForegroundActive(bool foregroundActive) {
    // Stored before the blocks run, so a block that calls _executeWhenApplicationForegroundActive
    // sees the active state and runs its work at once instead of queueing it again.
    foregroundActive_ = foregroundActive;
    if (foregroundActive != foregroundActiveResourcesCreated_) {
        if (foregroundActive) {
            _createForegroundActiveResources();
        } else {
            _destroyForegroundActiveResources();
        }
    }
    if (foregroundActive && !blocksQueuedForForegroundExecution_.empty()) {
        // The queue is moved to a local first, because a block may change the member while the
        // loop runs. The clear leaves the member in a known empty state, which a moved-from vector
        // does not promise by itself.
        auto blocks = std::move(blocksQueuedForForegroundExecution_);
        blocksQueuedForForegroundExecution_.clear();
        for (auto& block : blocks) block();
    }
    // The flag remembers whether ramping was begun, which keeps the begin and end calls paired. An
    // inactive state at startup therefore makes no end call.
    if (foregroundActive != brightnessRampingAllowed_) {
        if (foregroundActive) {
            QKBacklightController::sharedInstance().beginAllowingBacklightRamping(this);
        } else {
            QKBacklightController::sharedInstance().endAllowingBacklightRamping(this);
        }
        brightnessRampingAllowed_ = foregroundActive;
    }
}

// Takes the location assertion on every activation, and the button observer and biometrics
// assertion only where the device conditions below hold. The last of these is fetched on the
// background queue and arrives after this method has returned.
void LDGAppDelegate::_createForegroundActiveResources() {
    if (foregroundActiveResourcesCreated_) return;
    foregroundActiveResourcesCreated_ = true;
    inUseAssertion_ = KQLocationInUseAssertion::newAssertionForBundleIdentifierWithReason(QKPassesCoreBundleIdentifier,
                                                                                        "Ledgra is Active");
    // Returning here leaves the button fields null, which the release code checks for.
    if (QKSecureElement::isInFailForward() || !QKDeviceHasFaceRecognition()) return;
    lockButtonObserver_ = UXHardwareButtonService::beginConsumingPressesForButtonKind(2, self(), 0);
    // Only one fetch runs at a time. If the app goes inactive and active again while one is
    // pending, this second call stops here and the result of the first fetch is adopted, since the
    // final step asks only whether resources are wanted at that moment.
    if (fetchingAsynchronousForegroundActiveResources_) return;
    fetchingAsynchronousForegroundActiveResources_ = true;
    auto app = UXApplication::sharedApplication();
    // The identifier lives in a shared cell because the expiration handler has to be built before
    // the identifier is known. The handler and the final step then read the same value.
    auto task = std::make_shared<UXBackgroundTaskIdentifier>(UXBackgroundTaskInvalid);
    *task = app->beginBackgroundTaskWithNameExpirationHandler("Asynchronous Foreground Active Resources", [task] {
        UXApplication::sharedApplication()->endBackgroundTask(*task);
    });
    std::weak_ptr<LDGAppDelegate> weak = self();
    backgroundQueue_->async([weak, task] {
        auto assertion = std::make_shared<std::shared_ptr<UXInvalidatable>>();
        if (auto service = UXBiometricsService::create()) {
            // The callback captures the service to keep it alive until the answer comes, then
            // invalidates it, as it is not needed beyond that.
            service->acquireWalletPreArmSuppressionAssertionWithReason(QKServiceBundleIdentifier,
                                                                      [service, assertion](std::shared_ptr<UXInvalidatable> a) {
                                                                          service->invalidate();
                                                                          *assertion = std::move(a);
                                                                      });
        }
        // Returns to the main queue before touching the delegate's fields. This step is queued
        // even when no service could be created; the cell is then null, but the fetching flag must
        // still be cleared and the background task ended.
        KQQueue::main()->async([weak, task, assertion] {
            auto strong = weak.lock();
            if (strong) {
                strong->fetchingAsynchronousForegroundActiveResources_ = false;
                // The app may have gone inactive during the fetch. In that case, or when the
                // delegate is gone, the new assertion is invalidated at once, because no later
                // release would find it.
                if (strong->foregroundActiveResourcesCreated_) {
                    if (strong->lockButtonAssertion_) strong->lockButtonAssertion_->invalidate();
                    strong->lockButtonAssertion_ = *assertion;
                } else if (*assertion) {
                    (*assertion)->invalidate();
                }
            } else if (*assertion) {
                (*assertion)->invalidate();
            }
            UXApplication::sharedApplication()->endBackgroundTask(*task);
        });
    });
}

// Clears the flag first, which tells a fetch still in flight to discard its result. Each field may
// be null, so this also works after a partial creation or a second time in a row.
void LDGAppDelegate::_destroyForegroundActiveResources() {
    foregroundActiveResourcesCreated_ = false;
    // The location assertion outlives the active state by a grace period. The delayed block owns
    // it, so a new activation in that time stores a fresh assertion without disturbing the old
    // one, and the delegate itself need not survive.
    if (auto assertion = std::move(inUseAssertion_)) {
        KQQueue::main()->after(QKLocationAssertionGracePeriod, [assertion] { assertion->invalidate(); });
    }
    inUseAssertion_.reset();
    if (lockButtonObserver_) lockButtonObserver_->invalidate();
    lockButtonObserver_.reset();
    if (lockButtonAssertion_) lockButtonAssertion_->invalidate();
    lockButtonAssertion_.reset();
}

// Runs the block before returning when the app is active; otherwise keeps it for the next
// activation, where blocks run in the order they were added. An empty function is dropped here
// because calling it later would throw.
void LDGAppDelegate::_executeWhenApplicationForegroundActive(std::function<void()> block) {
    if (!block) return;
    if (foregroundActive_) {
        block();
    } else {
        blocksQueuedForForegroundExecution_.push_back(std::move(block));
    }
}
