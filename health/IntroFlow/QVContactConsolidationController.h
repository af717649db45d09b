/*
 * Declares a controller and the explanatory page it can open. The owner starts the controller with
 * a completion handler and has to keep it alive until that handler runs, because its pending
 * callbacks refer to it weakly. The check and the merge work on one shared Medical ID record and
 * one cached contacts manager.
 */
#pragma once

// Whether the Medical ID's emergency contacts must be merged with the
// emergency library's older contacts, the alert that asks, its learn-more
// page, and the merge. Main thread.

#include <functional>
#include <memory>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJMedicalIDData.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTextView.h"

class QVProfile;
class QVNotificationManager;
class XJHealthStore;
class SOSContactsManager;
class UXViewController;

class QVContactConsolidationLearnMoreViewController : public XJViewController {
    KQ_CLASS(QVContactConsolidationLearnMoreViewController, XJViewController)
public:
    static std::shared_ptr<QVContactConsolidationLearnMoreViewController> init();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void createDismissButton();
    void dismissButtonPressed();
    void createTextView();
    const std::shared_ptr<UXTextView>& textView() const { return textView_; }
    // Runs once the dismissal started by the page's button has finished; it may be left empty.
    void setDismissHandler(std::function<void()> handler) { dismissHandler_ = std::move(handler); }

protected:
    QVContactConsolidationLearnMoreViewController() = default;

private:
    std::shared_ptr<UXTextView> textView_;
    std::function<void()> dismissHandler_;
};

class QVContactConsolidationController : public KQObject {
    KQ_CLASS(QVContactConsolidationController, KQObject)
public:
    static std::shared_ptr<QVContactConsolidationController> initWithProfilePresentingViewController(
        const std::shared_ptr<QVProfile>& profile, const std::shared_ptr<UXViewController>& presenting);
    // Follows the life of the alert itself, so it turns false when the alert is released and there
    // is no flag to reset.
    bool isPresentingConsolidationAlert() const { return !consolidationAlertController_.expired(); }
    // None while the emergency library is absent (logged once per lookup).
    std::shared_ptr<SOSContactsManager> sosContactsManager();
    void presentContactConsolidationAlertWithCompletionHandler(std::function<void()> handler);
    // Called directly, it reports to whichever handler was stored last, or to none.
    void checkAlertNecessity();
    void presentContactsConsolidationAlert();
    void _showLearnMoreViewController();
    void _consolidateSOSContactsWithMedicalIDContacts();

    const XJMedicalIDDataRef& medicalIDData() const { return medicalIDData_; }
    std::shared_ptr<UXAlertController> consolidationAlertController() const { return consolidationAlertController_.lock(); }

protected:
    QVContactConsolidationController() = default;

private:
    void _allowMessages();
    void _allowMessagesAndComplete();
    void _complete();
    // Works only on a controller already owned by a shared_ptr, as shared_from_this requires.
    std::weak_ptr<QVContactConsolidationController> _weakSelf() {
        return std::static_pointer_cast<QVContactConsolidationController>(shared_from_this());
    }

    std::shared_ptr<XJHealthStore> healthStore_;
    // Null until the fetch has answered. The merge edits this same record before saving it.
    XJMedicalIDDataRef medicalIDData_;
    std::shared_ptr<SOSContactsManager> sosContactsManager_;
    std::shared_ptr<QVNotificationManager> notificationManager_;
    // Does not keep the presenter alive, so it is locked anew each time something is to be shown.
    std::weak_ptr<UXViewController> presentingViewController_;
    std::weak_ptr<UXAlertController> consolidationAlertController_;
    std::function<void()> completionHandler_;
};
