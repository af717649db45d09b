#pragma once

// The pass framework's secure element consistency checker, reduced to the
// calls its owner makes: one checker per check, started or asked to
// reschedule itself with back-off. What it compares belongs to the
// framework; here every call is noted in a process-wide journal (the test
// face). A started check makes the delegate requests the test face scripted,
// in order, from the checker's own queue, notes each with its answer, and
// then finishes on the main queue.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class QKPaymentPass;
class QKPaymentWebService;

// What the checker asks of the device's owner.
class QKSecureElementConsistencyCheckerDelegate {
public:
    virtual ~QKSecureElementConsistencyCheckerDelegate() = default;
    virtual KQArray secureElementApplets() = 0;
    virtual KQArray paymentApplications() = 0;
    virtual std::vector<std::shared_ptr<QKPaymentPass>> paymentPasses() = 0;
    // These block their caller: the checker calls them from its own queue.
    virtual bool deleteCardsWithAIDs(const std::vector<std::string>& aids) = 0;
    virtual bool synchronizeWithTSM() = 0;
    virtual void didDownloadPaymentPass(const std::shared_ptr<QKPaymentPass>& pass) = 0;
    virtual void scheduleConsistencyCheckPluggedIn(KQDate date, bool pluggedIn) = 0;
};

class QKSecureElementConsistencyChecker : public KQObject {
    KQ_CLASS(QKSecureElementConsistencyChecker, KQObject)

public:
    static std::shared_ptr<QKSecureElementConsistencyChecker> initWithPaymentWebServiceDelegate(
        std::shared_ptr<QKPaymentWebService> webService, std::weak_ptr<QKSecureElementConsistencyCheckerDelegate> delegate);
    // Journal "start", then "delegate <request> <answer>" per scripted request;
    // the completion follows on the main queue.
    void startWithCompletion(std::function<void()> completion);
    // Journal "rescheduleWithBackoff".
    void _rescheduleWithBackoff();

    std::shared_ptr<QKPaymentWebService> webService() const { return webService_; }
    std::shared_ptr<QKSecureElementConsistencyCheckerDelegate> delegate() const { return delegate_.lock(); }

    // Test face.
    static std::vector<std::string> _journal();
    static void _clearJournal();
    // Requests: "secureElementApplets", "paymentApplications", "paymentPasses",
    // "synchronizeWithTSM", "deleteCardsWithAIDs <aid>…",
    // "scheduleConsistencyCheck <seconds from now> <YES|NO>". Cleared with the journal.
    static void _setDelegateRequests(std::vector<std::string> requests);

protected:
    QKSecureElementConsistencyChecker() = default;

private:
    std::shared_ptr<QKPaymentWebService> webService_;
    std::weak_ptr<QKSecureElementConsistencyCheckerDelegate> delegate_;
};
