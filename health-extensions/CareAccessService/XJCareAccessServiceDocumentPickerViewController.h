/*
 * Declares the controller behind the document picker and the state that carries one prompt session
 * through it. Two members act as gates: sessionIdentifier_ is set while a store transaction is
 * open, and finished_ records that the host has been told. They change independently, because the
 * host hears the outcome before the transaction is closed in the ordinary case.
 */
#pragma once

// Per-object authorization: the documents an app asked to read, in the
// kit's document picker; the choice is written as object statuses for the
// host the remote-view container verified, the host hears the outcome, and
// the store's transaction ends when the view goes away. Main queue only.

#include <memory>
#include <optional>
#include <string>

#include "health-extensions/CareAccessService/XJCareAccessServiceInterfaces.h"
#include "platform/launch/KQApplicationStateMonitor.h"
#include "platform/ui/UXRemoteViewService.h"

class XJHealthStore;

class XJCareAccessServiceDocumentPickerViewController : public XJViewController,
                                                        public UXRemoteViewService,
                                                        public XJCareAccessServiceRemoteDocumentPickerViewControllerInterface,
                                                        public XJDocumentPickerViewControllerDelegate {
    KQ_CLASS(XJCareAccessServiceDocumentPickerViewController, XJViewController)

public:
    static std::shared_ptr<XJCareAccessServiceDocumentPickerViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                                   std::shared_ptr<KQObject> bundle);
    ~XJCareAccessServiceDocumentPickerViewController() override;

    void setPromptSession(XJObjectAuthorizationPromptSessionRef session) override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void documentPickerViewControllerDidFinishError(XJDocumentPickerViewController& picker, KQErrorRef error) override;

    void _hostApplicationStateDidChange(uint32_t state);
    void _beginAuthorizationSessionWithIdentifier(std::optional<KQUUID> sessionIdentifier);
    void _hostDidTerminate();
    void _configureNavigationController();
    void _finishWithError(KQErrorRef error);
    std::shared_ptr<XJCareAccessHostRemoteViewControllerInterface> _careAccessHostViewController() const;

    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    // Null until the picker exists and the view has loaded.
    const std::shared_ptr<XJNavigationController>& navigationControllerOfPicker() const { return navigationController_; }
    // Stays null when the prompt session was refused, so callers have to test it.
    const std::shared_ptr<XJDocumentPickerViewController>& documentPickerController() const { return documentPickerController_; }
    const std::optional<KQUUID>& sessionIdentifier() const { return sessionIdentifier_; }
    // Same value as sessionIdentifier(), under the name that XJCareAccessOnMainForSession calls on
    // whichever controller it is given; removing it breaks that template for this class.
    const std::optional<KQUUID>& openSessionIdentifier() const { return sessionIdentifier_; }
    const KQErrorRef& transactionError() const { return transactionError_; }

protected:
    XJCareAccessServiceDocumentPickerViewController() = default;

private:
    // Works just for an object already owned by a shared_ptr, so it must not be called from the
    // constructor or the destructor.
    std::shared_ptr<XJCareAccessServiceDocumentPickerViewController> _self() {
        return std::static_pointer_cast<XJCareAccessServiceDocumentPickerViewController>(shared_from_this());
    }
    void _configureApplicationStateMonitor();
    // Does nothing without an open transaction, and clears the identifier so that a second call
    // has no effect.
    void _endTransaction(KQErrorRef error);

    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJNavigationController> navigationController_;
    std::shared_ptr<XJDocumentPickerViewController> documentPickerController_;
    // Carries the result of the picker or of the status write over to viewDidDisappear, where the
    // transaction is closed with it.
    KQErrorRef transactionError_;
    XJObjectAuthorizationPromptSessionRef promptSession_;
    std::optional<KQUUID> sessionIdentifier_;
    // Set while the host is being watched; the destructor and _hostDidTerminate both invalidate
    // it.
    std::shared_ptr<KQApplicationStateMonitor> applicationStateMonitor_;
    // Goes from false to true once and stays there.
    bool finished_ = false;
};
