#include "health/Clinical/QVClinicalOnboardingManager.h"

#include "health/QVAppDelegate.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountDetailsViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVClinicalOnboardingManager)
// The records page hands a restored onboarding activity over by selector.
KQ_REGISTER_METHOD(QVClinicalOnboardingManager, "onboardWithActivity:", [](QVClinicalOnboardingManager& self, const KQArray& arguments) {
    self.onboardWithActivity(arguments.get(0).dictionaryValue());
})

namespace {
// Reached by class name from the Rivora Records page.
[[maybe_unused]] const bool registeredFactory = (QVRegisterNamedFactory("QVClinicalOnboardingManager",
                                                                        [](const std::shared_ptr<QVProfile>& profile) {
                                                                            return QVClinicalOnboardingManager::initWithProfile(profile);
                                                                        }),
                                                 true);
}  // namespace

std::shared_ptr<QVClinicalOnboardingManager> QVClinicalOnboardingManager::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVClinicalOnboardingManager");
}

std::shared_ptr<QVClinicalOnboardingManager> QVClinicalOnboardingManager::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto manager = std::shared_ptr<QVClinicalOnboardingManager>(new QVClinicalOnboardingManager());
    manager->profile_ = std::move(profile);
    return manager;
}

QVClinicalOnboardingManager::~QVClinicalOnboardingManager() {
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
    if (inFlight_) inFlight_->dismissViewControllerAnimatedCompletion(true, nullptr);
}

std::weak_ptr<QVClinicalOnboardingManager> QVClinicalOnboardingManager::weakManager() {
    return kq::as<QVClinicalOnboardingManager>(shared_from_this());
}

void QVClinicalOnboardingManager::onboardWithActivity(const KQDictionary& activity) {
    const KQValue entry = activity.get(XJOnboardingActivityKey);
    if (!entry.isDictionary()) return;
    const auto onboarding = entry.dictionaryValue();
    const std::string gatewayID = onboarding.get("gatewayID").stringValue();
    XJClinicalAccountRef found;
    for (const auto& account : profile_->clinicalSourcesDataProvider()->accountsForDisplay()) {
        if (account->gateway() && account->gateway()->externalID() == gatewayID) found = account;
    }
    if (!found) {
        onboardAsNewGatewayInBatch(gatewayID, onboarding.get("batchID").stringValue());
        return;
    }
    auto details = QVClinicalAccountDetailsViewController::initWithProfileAccount(profile_, found);
    std::weak_ptr<QVClinicalAccountDetailsViewController> weakDetails = details;
    details->navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done,
                                                                                                               [weakDetails](UXBarButtonItem&) {
                                                                                                                   if (auto page = weakDetails.lock())
                                                                                                                       page->dismiss();
                                                                                                               }),
                                                             false);
    if (auto tabs = _appTabBarController())
        tabs->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(details), true, nullptr);
}

void QVClinicalOnboardingManager::onboardAsNewGatewayInBatch(const std::string& gatewayID, const std::string& batchID) {
    auto store = profile_->healthRecordsStore();
    if (!store) return;
    auto weak = weakManager();
    fetchRemoteGatewayWithExternalIDBatchIDCompletion(*store, gatewayID, batchID, [weak, gatewayID](XJClinicalGatewayRef gateway, KQErrorRef) {
        KQQueue::main()->async([weak, gatewayID, gateway] {
            auto self = weak.lock();
            if (!self) return;
            if (!gateway) {
                KQLogDebug(XJLogQuillmere(), "returned nil for remote fetch of gateway, but no error. externalID: %@",
                           XJSensitiveLogItem::itemWithText(gatewayID));
                return;
            }
            self->startOauthLogonSessionForGateway(gateway);
        });
    });
}

void QVClinicalOnboardingManager::startOauthLogonSessionForGateway(const XJClinicalGatewayRef& gateway) {
    auto weak = weakManager();
    profile_->clinicalSourcesDataProvider()->beginInitialLoginSessionForGatewayCompletion(
        gateway, [weak, gateway](std::shared_ptr<UXInAppBrowserViewController> browser) {
            auto self = weak.lock();
            if (!self) return;
            if (!browser) {
                KQLogDebug(XJLogQuillmere(), "login view controller came back nil for gateway %@", XJSensitiveLogItem::itemWithObject(gateway));
                return;
            }
            self->_startOrReplaceLoginWithLoginViewController(browser);
        });
}

void QVClinicalOnboardingManager::_startOrReplaceLoginWithLoginViewController(const std::shared_ptr<UXInAppBrowserViewController>& controller) {
    if (!inFlight_) {
        _startLoginWithLoginViewController(controller);
        return;
    }
    auto weak = weakManager();
    inFlight_->dismissViewControllerAnimatedCompletion(false, [weak, controller] {
        auto self = weak.lock();
        if (!self) return;
        self->inFlight_.reset();
        self->_startLoginWithLoginViewController(controller);
    });
}

void QVClinicalOnboardingManager::_startLoginWithLoginViewController(const std::shared_ptr<UXInAppBrowserViewController>& controller) {
    if (inFlight_) KQ_RAISE(KQInternalInconsistencyException, "Invalid parameter not satisfying: %@", "self.inFlightLoginViewController == nil");
    controller->setDelegate(kq::as<QVClinicalOnboardingManager>(shared_from_this()));
    inFlight_ = controller;
    _startObservingLoginCompletionNotification();
    if (auto tabs = _appTabBarController()) tabs->presentViewControllerAnimatedCompletion(controller, true, nullptr);
}

void QVClinicalOnboardingManager::_dismissInFlightLoginViewControllerIfExists() {
    if (!inFlight_) return;
    auto weak = weakManager();
    auto controller = inFlight_;
    controller->dismissViewControllerAnimatedCompletion(true, [weak, controller] {
        if (auto self = weak.lock()) self->_didDismissLoginViewController(controller);
    });
}

void QVClinicalOnboardingManager::_didDismissLoginViewController(const std::shared_ptr<UXInAppBrowserViewController>& controller) {
    if (controller == inFlight_) {
        inFlight_.reset();
        _stopObservingLoginCompletionNotification();
        return;
    }
    KQLogDebug(XJLogQuillmere(), "Did dismiss login view controller %{public}@ different from in-flight login view controller %{public}@",
               controller, inFlight_);
}

std::shared_ptr<UXTabBarController> QVClinicalOnboardingManager::_appTabBarController() const {
    auto delegate = QVAppDelegate::currentDelegate();
    return delegate ? delegate->tabBarController() : nullptr;
}

void QVClinicalOnboardingManager::_startObservingLoginCompletionNotification() {
    if (observer_) return;
    observer_ = KQNotificationCenter::defaultCenter().addObserver<QVClinicalOnboardingManager>(
        weakManager(), QVClinicalOnboardingOauthViewControllerCompletionNotification, nullptr, KQQueue::main(),
        [](QVClinicalOnboardingManager& self, const KQNotification& n) { self._loginDidCompleteWithNotification(n); });
}

void QVClinicalOnboardingManager::_stopObservingLoginCompletionNotification() {
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
    observer_.reset();
}

void QVClinicalOnboardingManager::_loginDidCompleteWithNotification(const KQNotification&) { _dismissInFlightLoginViewControllerIfExists(); }

void QVClinicalOnboardingManager::inAppBrowserViewControllerDidFinish(UXInAppBrowserViewController& controller) {
    auto closed = inFlight_ && inFlight_.get() == &controller ? inFlight_ : kq::as<UXInAppBrowserViewController>(controller.shared_from_this());
    _didDismissLoginViewController(closed);
}
