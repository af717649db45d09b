/*
 * Sorts out whether the user has to be asked about merging emergency contacts, asks, and carries
 * out the merge. The check ends at once where no question is needed; otherwise it fetches the
 * Medical ID and may then show an alert. The alert's OK action merges and completes, while its
 * other action opens a page whose dismissal brings the alert back. The outcome is reported through
 * one stored handler, so that handler has to be in place before the check starts.
 */
#include "health/IntroFlow/QVContactConsolidationController.h"

#include "health/Notifications/QVNotificationManager.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJMedicalIDDataSOS.h"
#include "platform/kits/sos/SOSContacts.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVContactConsolidationLearnMoreViewController)
KQ_REGISTER_CLASS(QVContactConsolidationController)

namespace {

// The library's class, or none with the error logged: a missing library
// leaves the feature absent instead of stopping the app.
const KQClass* sosClass(const char* name) {
    const KQClass* found = SOSLibraryClassNamed(name);
    if (!found) KQLogError(XJLogMedicalID(), "Unable to find class %{public}s", name);
    return found;
}

// Asks the class for an object on each call and keeps nothing. The result is null when the class
// is missing or its object has another type, so callers test it.
std::shared_ptr<SOSManager> sosManager() {
    const KQClass* made = sosClass("SOSManager");
    return made ? std::dynamic_pointer_cast<SOSManager>(made->create()) : nullptr;
}

}  // namespace

// ---- learn more

std::shared_ptr<QVContactConsolidationLearnMoreViewController> QVContactConsolidationLearnMoreViewController::init() {
    // The constructor is protected and out of reach for std::make_shared, hence new. No layout is
    // named because viewDidLoad builds the view in code.
    std::shared_ptr<QVContactConsolidationLearnMoreViewController> page(new QVContactConsolidationLearnMoreViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void QVContactConsolidationLearnMoreViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::whiteColor());
    navigationItem()->setTitle(QVLocalizedString("MEDICAL_ID_CONSOLIDATION_LEARN_MORE_TITLE"));
    createTextView();
    createDismissButton();
}

void QVContactConsolidationLearnMoreViewController::viewWillAppear(bool animated) {
    XJViewController::viewWillAppear(animated);
    // Back to the very top at each appearance. Content starts below the inset, so a top inset of
    // 64 needs an offset of -64; an offset of 0 would leave the text 64 points too high.
    if (textView_) textView_->setContentOffset({0, -textView_->contentInset().top});
}

void QVContactConsolidationLearnMoreViewController::createDismissButton() {
    // The page holds its navigation item, which holds the button and its action. A strong capture
    // would close that ring and keep the page alive.
    std::weak_ptr<QVContactConsolidationLearnMoreViewController> weak =
        std::static_pointer_cast<QVContactConsolidationLearnMoreViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction(
        QVLocalizedString("DATA_COLLECTION_MORE_INFO_DONE_BUTTON"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto page = weak.lock()) page->dismissButtonPressed();
        }),
        false);
}

void QVContactConsolidationLearnMoreViewController::dismissButtonPressed() {
    // Copied so that the completion owns the handler and does not need the page to outlive the
    // animation.
    auto handler = dismissHandler_;
    auto host = navigationController();
    std::shared_ptr<UXViewController> target =
        host ? std::static_pointer_cast<UXViewController>(host) : std::static_pointer_cast<UXViewController>(shared_from_this());
    // The handler waits for the end of the dismissal, since it may present the alert again where
    // this page was shown.
    target->dismissViewControllerAnimatedCompletion(true, [handler] {
        if (handler) handler();
    });
}

void QVContactConsolidationLearnMoreViewController::createTextView() {
    textView_ = UXTextView::initWithFrame({});
    textView_->setEditable(false);
    UXTextAttributes attributes;
    attributes.font = xj_preferredFontForTextStyle(UXFontTextStyleBody);
    textView_->setAttributedText(UXAttributedString::initWithString(QVLocalizedString("MEDICAL_ID_CONSOLIDATION_LEARN_MORE_BODY"), attributes));
    setView(textView_);
}

// ---- controller

std::shared_ptr<QVContactConsolidationController> QVContactConsolidationController::initWithProfilePresentingViewController(
    const std::shared_ptr<QVProfile>& profile, const std::shared_ptr<UXViewController>& presenting) {
    std::shared_ptr<QVContactConsolidationController> controller(new QVContactConsolidationController());
    controller->healthStore_ = profile->healthStore();
    controller->notificationManager_ = profile->notificationManager();
    controller->presentingViewController_ = presenting;
    return controller;
}

std::shared_ptr<SOSContactsManager> QVContactConsolidationController::sosContactsManager() {
    // Only a successful lookup is kept; while the class is missing, each call tries again.
    if (!sosContactsManager_)
        if (const KQClass* made = sosClass("SOSContactsManager")) sosContactsManager_ = std::dynamic_pointer_cast<SOSContactsManager>(made->create());
    return sosContactsManager_;
}

void QVContactConsolidationController::presentContactConsolidationAlertWithCompletionHandler(std::function<void()> handler) {
    // Stored first, because the check can finish before it returns and then calls the handler
    // immediately.
    completionHandler_ = std::move(handler);
    checkAlertNecessity();
}

void QVContactConsolidationController::_complete() {
    // The handler stays set after the call, so each run of the check should come here once, or the
    // flow would advance twice. It can also release this controller's owner, which is why the
    // callbacks enter with a locked strong reference.
    if (completionHandler_) completionHandler_();
}

void QVContactConsolidationController::_allowMessages() {
    notificationManager_->resetEmergencySOSBadge();
    if (auto manager = sosManager()) manager->setAllowedToMessageSOSContacts(true);
}

void QVContactConsolidationController::_allowMessagesAndComplete() {
    _allowMessages();
    _complete();
}

void QVContactConsolidationController::checkAlertNecessity() {
    auto manager = sosManager();
    // SOSUtilities is looked up just for its presence: its static functions are called further
    // down and in the alert, and they need the library.
    if (!manager || !sosClass("SOSUtilities") || !sosContactsManager()) return _complete();
    if (manager->isAllowedToMessageSOSContacts()) {
        notificationManager_->resetEmergencySOSBadge();
        return _complete();
    }
    // One capable device is enough to go on. If this device lacks SOS but a paired watch has it,
    // the check continues and the alert uses its watch-only text.
    if (!SOSUtilities::deviceSupportsSOS() && !_XJBehavior::anyPairedWatchHasSOSModeCapability()) return _allowMessagesAndComplete();
    auto weak = _weakSelf();
    XJFetchMedicalIDData(healthStore_, [weak](XJMedicalIDDataRef data, KQErrorRef) {
        // Moved to the main queue because medicalIDData_ and the alert are main-thread state. A
        // controller released during the fetch ends here without calling its handler.
        KQQueue::main()->async([weak, data] {
            auto self = weak.lock();
            if (!self) return;
            self->medicalIDData_ = data;
            const bool noContacts = !data || data->emergencyContacts.empty();
            // One contact on either side is enough to ask. With none in the Medical ID and none in
            // the legacy list there is nothing to merge, so messages are allowed without a
            // question.
            if (noContacts && self->sosContactsManager()->legacyContactsManager()->SOSLegacyContacts().empty())
                return self->_allowMessagesAndComplete();
            self->presentContactsConsolidationAlert();
        });
    });
}

void QVContactConsolidationController::presentContactsConsolidationAlert() {
    // The alert already showing will end the step, so a second request adds nothing.
    if (isPresentingConsolidationAlert()) return;
    auto presenting = presentingViewController_.lock();
    // With nothing to show the question on, the step ends rather than hold the flow.
    if (!presenting) return _complete();
    const char* body = SOSUtilities::deviceSupportsSOS() ? "MEDICAL_ID_CONSOLIDATION_ALERT_BODY" : "MEDICAL_ID_CONSOLIDATION_ALERT_BODY_WATCH_ONLY";
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(QVLocalizedString("MEDICAL_ID_CONSOLIDATION_ALERT_TITLE"),
                                                                                 QVLocalizedString(body), UXAlertControllerStyle::Alert);
    auto weak = _weakSelf();
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("DATA_COLLECTION_MORE_INFO_BUTTON"), UXAlertActionStyle::Default,
                                                               [weak](UXAlertAction&) {
                                                                   if (auto self = weak.lock()) self->_showLearnMoreViewController();
                                                               }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        // Merge before completing: _complete starts the next step, which may drop the component
        // that owns this controller.
        self->_consolidateSOSContactsWithMedicalIDContacts();
        self->_complete();
    }));
    consolidationAlertController_ = alert;
    presenting->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void QVContactConsolidationController::_showLearnMoreViewController() {
    auto presenting = presentingViewController_.lock();
    if (!presenting) return;
    auto page = QVContactConsolidationLearnMoreViewController::init();
    auto weak = _weakSelf();
    // Closing the page asks the question again instead of completing, so the step still waits for
    // OK.
    page->setDismissHandler([weak] {
        if (auto self = weak.lock()) self->presentContactsConsolidationAlert();
    });
    presenting->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(page), true, nullptr);
}

void QVContactConsolidationController::_consolidateSOSContactsWithMedicalIDContacts() {
    // The record can be null when legacy contacts alone led to the alert; the merge then needs an
    // empty one to fill.
    if (!medicalIDData_) medicalIDData_ = _XJMedicalIDData::init();
    auto contacts = sosContactsManager();
    if (contacts && contacts->SOSLegacyContactsExist()) {
        auto defaults = KQUserDefaults::standardUserDefaults();
        defaults->setObjectForKey(KQValue(true), XJUILegacySOSContactsExistKey);
        defaults->synchronize();
    }
    // The merged list replaces the record's own. Without a manager the record is saved with the
    // contacts it had.
    if (contacts) medicalIDData_->emergencyContacts = consolidatedSOSContactsWithSOSContactsManager(*medicalIDData_, *contacts);
    // Not waited for, as the merge is not retried.
    XJUpdateMedicalIDData(healthStore_, medicalIDData_, [](bool, KQErrorRef) {});
    // Completion is left to the OK action. Calling _allowMessagesAndComplete here would run the
    // handler twice.
    _allowMessages();
}
