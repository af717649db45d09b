/*
 * Runs the login flow for a health-records account inside its own navigation stack. Loading puts
 * either the consent page or the provider search page at the root, and the login browser is
 * presented over the stack when it is set. The first appearance starts listening for the
 * completion notification. On success the stack is replaced by the education page, whose
 * completion block ends the flow; a failure ends it directly.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingOAuthNavigationViewController.h"

#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountEducationViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/DataCollection/QVOrvaneInternalConsentViewController.h"
#include "platform/core/KQShared.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVClinicalOnboardingOAuthNavigationViewController)

namespace {
// Reached by class name from the Rivora Records page.
[[maybe_unused]] const bool registeredFactory = (QVRegisterNamedFactory("QVClinicalOnboardingOAuthNavigationViewController",
                                                                        [](const std::shared_ptr<QVProfile>& profile) {
                                                                            // Runs when the factory is called. The registration
                                                                            // itself happens during static initialisation, as
                                                                            // part of setting registeredFactory; the comma
                                                                            // operator then makes the value true.
                                                                            return QVClinicalOnboardingOAuthNavigationViewController::clinicalOnboardingOauthViewControllerWithProfile(profile);
                                                                        }),
                                                 true);
}  // namespace

namespace {
constexpr uint32_t kSearchPageMetricType = 5;
}  // namespace

std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController>
QVClinicalOnboardingOAuthNavigationViewController::clinicalOnboardingOauthViewControllerWithProfile(std::shared_ptr<QVProfile> profile) {
    return initWithProfile(std::move(profile));
}

std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController> QVClinicalOnboardingOAuthNavigationViewController::initWithProfile(
    std::shared_ptr<QVProfile> profile) {
    auto navigation = std::shared_ptr<QVClinicalOnboardingOAuthNavigationViewController>(new QVClinicalOnboardingOAuthNavigationViewController());
    // Starts without a root page; viewDidLoad puts one in place.
    navigation->_initWithRootViewController(nullptr);
    navigation->profile_ = std::move(profile);
    return navigation;
}

// Ends the registration along with the controller. This can be reached because the observation
// holds the controller weakly.
QVClinicalOnboardingOAuthNavigationViewController::~QVClinicalOnboardingOAuthNavigationViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(completionObserver_);
}

void QVClinicalOnboardingOAuthNavigationViewController::viewDidLoad() {
    UXNavigationController::viewDidLoad();
    // Done on load and not on appearance, so coming back from the browser doesn't reset the stack.
    createRootViewController();
}

void QVClinicalOnboardingOAuthNavigationViewController::viewDidAppear(bool animated) {
    UXNavigationController::viewDidAppear(animated);
    beginListeningToNotification();
}

// Setting a browser also presents it, so views must be ready by then. Setting null just clears the
// field.
void QVClinicalOnboardingOAuthNavigationViewController::setVantrelViewController(std::shared_ptr<UXInAppBrowserViewController> controller) {
    vantrelViewController_ = std::move(controller);
    presentVantrelViewController();
}

void QVClinicalOnboardingOAuthNavigationViewController::presentVantrelViewController() {
    if (vantrelViewController_) presentViewControllerAnimatedCompletion(vantrelViewController_, true, nullptr);
}

// One registration for the life of the controller: registering on every
// appearance would run the handler once per appearance for one notification.
void QVClinicalOnboardingOAuthNavigationViewController::beginListeningToNotification() {
    // The token doubles as the "already registered" mark.
    if (completionObserver_) return;
    std::weak_ptr<QVClinicalOnboardingOAuthNavigationViewController> weak =
        kq::as<QVClinicalOnboardingOAuthNavigationViewController>(shared_from_this());
    // Delivered on the main queue, because the handler changes the view controllers.
    completionObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVClinicalOnboardingOAuthNavigationViewController>(
        weak, QVClinicalOnboardingOauthViewControllerCompletionNotification, nullptr, KQQueue::main(),
        [](QVClinicalOnboardingOAuthNavigationViewController& self, const KQNotification& n) { self.completionNotificationHandler(n); });
}

void QVClinicalOnboardingOAuthNavigationViewController::completionNotificationHandler(const KQNotification& notification) {
    const auto& info = notification.userInfo;
    XJClinicalAccountRef account = info.get(QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount).objectAs<XJClinicalAccount>();
    KQErrorRef error = info.get(QVClinicalOnboardingOauthViewControllerCompletionNotificationError).objectAs<KQError>();
    // Success needs an account and no error. An account that comes with an error counts as a
    // failure, and so does a notification with neither.
    if (account && !error) {
        // The new page is put in place while the browser still covers the stack, so closing the
        // browser reveals it and not the page the login began from.
        showClinicalAccountEducationViewControllerWithAccount(account);
        // Closes the browser if it is what is being presented. The null check matters: with no
        // browser set and nothing presented, the two pointers would compare equal and the
        // dismissal would run anyway.
        if (vantrelViewController_ && presentedViewController() == vantrelViewController_) dismissViewControllerAnimatedCompletion(true, nullptr);
        return;
    }
    KQLogError(XJLogQuillmere(), "Unable to complete login with error: %{public}@", error);
    _dismissFlow();
}

// From the presenter: while the browser is up, dismissing from here would close only the browser.
void QVClinicalOnboardingOAuthNavigationViewController::_dismissFlow() {
    // Used for a failed login as well as for the end of the education page.
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    else dismissViewControllerAnimatedCompletion(true, nullptr);
}

// The metric is posted here when the search page comes up directly. If consent is due first, the
// consent page becomes the root, gets this controller handed to it, and nothing is posted from
// here.
void QVClinicalOnboardingOAuthNavigationViewController::createRootViewController() {
    if (!QVOrvaneInternalConsentViewController::shouldShowConsent()) {
        _postOWDOnboardingMetric();
        auto search = QVClinicalOnboardingViewController::initWithProfile(profile_);
        search->navigationItem()->setLargeTitleDisplayMode(2);
        setViewControllersAnimated({search}, false);
        return;
    }
    auto self = kq::as<QVClinicalOnboardingOAuthNavigationViewController>(shared_from_this());
    setViewControllersAnimated({QVOrvaneInternalConsentViewController::initWithProfilePresentingViewController(profile_, self)}, false);
}

void QVClinicalOnboardingOAuthNavigationViewController::showClinicalAccountEducationViewControllerWithAccount(const XJClinicalAccountRef& account) {
    auto page = QVClinicalAccountEducationViewController::initWithProfileAccount(profile_, account);
    std::weak_ptr<QVClinicalOnboardingOAuthNavigationViewController> weak =
        kq::as<QVClinicalOnboardingOAuthNavigationViewController>(shared_from_this());
    // This controller holds the page and the page holds the block, so a strong capture would keep
    // both alive for good.
    page->setCompletionBlock([weak] {
        if (auto self = weak.lock()) self->_dismissFlow();
    });
    // Replaces the whole stack instead of pushing, so no search or consent page remains underneath
    // to return to.
    setViewControllersAnimated({page}, false);
}

// Builds and posts a new event on each call, so call it once per showing that should be counted.
void QVClinicalOnboardingOAuthNavigationViewController::_postOWDOnboardingMetric() {
    auto event = RecordsOnboardingMetricEvent::init();
    event->setStepType(kSearchPageMetricType);
    OWDPostMetric(RecordsOnboardingMetricIdentifier, event);
}
