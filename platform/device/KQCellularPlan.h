#pragma once

// The cellular-plan manager. Plan details are not modelled: callers only
// learn that the plan information changed (eSIM added, carrier switched),
// through KQCellularPlanInfoDidChangeNotification on the default
// notification centre.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char* KQCellularPlanInfoDidChangeNotification = "KQCellularPlanInfoDidChangeNotification";
// The same notification under the name the setup pages look up, and the
// user-info key of a failed fetch's error.
inline constexpr const char* QOFCellularPlanInfoDidChangeNotification = KQCellularPlanInfoDidChangeNotification;
inline constexpr const char QOFCellularPlanInfoError[] = "QOFCellularPlanInfoError";

// A plan item of the watch: its plan's status (6: being pre-installed) and a name for logs.
class KQCellularPlanItem : public KQObject {
    KQ_CLASS(KQCellularPlanItem, KQObject)

public:
    static std::shared_ptr<KQCellularPlanItem> initWithStatus(int64_t status, std::string name = "plan");
    // A plan installed on the watch, with its SIM's ICCID (none when unknown) and whether it is the one in use.
    static std::shared_ptr<KQCellularPlanItem> initWithICCID(std::optional<std::string> iccid, bool selected,
                                                             std::string name = "plan");
    int64_t status() const { return status_; }
    const std::optional<std::string>& iccid() const { return iccid_; }
    bool isSelected() const { return selected_; }
    std::string description() const override { return name_ + " (status " + std::to_string(status_) + ")"; }

protected:
    KQCellularPlanItem() = default;

private:
    int64_t status_ = 0;
    std::string name_;
    std::optional<std::string> iccid_;
    bool selected_ = false;
};

// One of the phone's service subscriptions (a SIM line), offered for a plan.
class KQCellularSubscriptionContext : public KQObject {
    KQ_CLASS(KQCellularSubscriptionContext, KQObject)

public:
    static std::shared_ptr<KQCellularSubscriptionContext> initWithLabel(std::string label);
    const std::string& label() const { return label_; }
    std::string description() const override { return "subscription " + label_; }

protected:
    KQCellularSubscriptionContext() = default;

private:
    std::string label_;
};

// The active watch's plans are known once fetched: `cellularPlans` is none
// until then. A fetch delivers what the test face scripted (nothing: the
// plans stay unknown) and then posts the change notification, with the
// manager as its object, from a global queue.
class KQCellularPlanManager : public KQObject {
    KQ_CLASS(KQCellularPlanManager, KQObject)

public:
    // Made once per process; obtain it off the main queue, as it may wait
    // for the telephony service.
    static std::shared_ptr<KQCellularPlanManager> sharedManager();

    std::optional<KQArray> cellularPlans();
    bool cellularPlanIsSetUp();
    void updateCellularPlansWithFetch(bool fetch);
    // Asks the telephony service to provision the paired watch's own plans (recorded).
    void startRemoteProvisioning();
    // The plans installed on the paired watch ("remote" plan items), asked of
    // the telephony service: the completion runs on a global queue, after the
    // test face's answer delay, with the scripted plans (none) or error.
    using RemotePlanItemsCompletion = std::function<void(std::optional<KQArray> plans, KQErrorRef error)>;
    void remotePlanItemsWithCompletion(RemotePlanItemsCompletion completion);
    // Removes every plan of the paired watch; the completion runs once on a
    // global queue with the test face's answer (success by default).
    void eraseAllRemotePlansWithCompletion(std::function<void(bool success, KQErrorRef error)> completion);

    // The watch plan set-up, as the test face scripts it (KQCellularPlanTesting::setSetUp).
    static std::shared_ptr<KQCellularPlanManager> sharedInstance() { return sharedManager(); }
    bool shouldOfferRemotePlan();
    void finishRemoteProvisioning();
    std::shared_ptr<KQCellularPlanItem> selectedCellularPlan();
    std::vector<KQErrorRef> cellularUseErrors();
    // 0 when no consent is required; else the consent type, with the plan it is for.
    int64_t consentRequiredRelevantCellularPlanItem(std::shared_ptr<KQCellularPlanItem>* item);
    std::string userConsentMessageForConsentTypeRelevantPlanItem(int64_t type, const std::shared_ptr<KQCellularPlanItem>& item);
    bool shouldAllowUserToAddOrSetUpPlan();
    std::vector<std::shared_ptr<KQCellularSubscriptionContext>> serviceSubscriptionsToOfferUser();
    bool shouldOfferTrialPlan();
    std::string trialPlanType();
    // The set-up interface presents itself over `page` (recorded); the
    // completion runs once on a global queue with the scripted error or nil.
    using SetUpCompletion = std::function<void(KQErrorRef error)>;
    void setUpCellularPlanOnViewControllerWithCompletion(const std::shared_ptr<KQObject>& page, SetUpCompletion completion);
    void setUpCellularPlanOnViewControllerWithContextWithCompletion(
        const std::shared_ptr<KQObject>& page, const std::shared_ptr<KQCellularSubscriptionContext>& context,
        SetUpCompletion completion);
    static std::string carrierName();
    // Shows the error to the user over `page` (recorded).
    static void presentCellularErrorOnViewController(const KQErrorRef& error, const std::shared_ptr<KQObject>& page);

private:
    friend struct KQCellularPlanTesting;
    std::mutex mutex_;
    std::optional<KQArray> plans_;
    bool setUp_ = false;
    std::optional<KQArray> fetchedPlans_;
    bool fetchedSetUp_ = false;
    std::optional<KQArray> remotePlans_;
    KQErrorRef remoteError_;
    double remoteDelay_ = 0;
    int remoteProvisioningStarts_ = 0;
};

struct KQCellularPlanTesting {
    // Known at once, without a notification.
    static void setPlans(const std::optional<KQArray>& plans, bool setUp);
    // What the next fetches deliver.
    static void setFetchedPlans(const std::optional<KQArray>& plans, bool setUp);
    // What remotePlanItemsWithCompletion answers, after `delaySeconds` (virtual under the deterministic scheduler).
    static void setRemotePlanItems(const std::optional<KQArray>& plans, KQErrorRef error, double delaySeconds = 0);
    // How often startRemoteProvisioning was asked.
    static int remoteProvisioningStarts();

    // What the set-up operations answer; reset with the process-wide state.
    struct SetUp {
        bool shouldOfferRemotePlan = false;
        std::shared_ptr<KQCellularPlanItem> selectedPlan{};
        std::vector<KQErrorRef> useErrors{};
        int64_t consentType = 0;
        std::shared_ptr<KQCellularPlanItem> consentPlan{};
        std::string consentMessage = "Consent required";
        bool allowAddOrSetUp = false;
        std::vector<std::shared_ptr<KQCellularSubscriptionContext>> subscriptions{};
        bool offerTrial = false;
        std::string trialType{};
        std::string carrierName = "Carrier";
        KQErrorRef setUpError{};
        // When set: `cellularPlanIsSetUp` answers YES once it was asked that many times.
        std::optional<int> setUpAfterAsks{};
    };
    static void setSetUp(SetUp setUp);
    // Posts the change notification (from a global queue), with a fetch error in the user info when given.
    static void postPlanInfoChange(KQErrorRef fetchError = nullptr);
    // What eraseAllRemotePlansWithCompletion answers, and how often it was asked.
    static void setEraseAllRemotePlansAnswer(bool success, KQErrorRef error);
    static int eraseAllRemotePlansRequests();
    static int remoteProvisioningFinishes();
    // "setUp" or "setUp <label>" per set-up call; the presented errors' descriptions.
    static std::vector<std::string> setUpCalls();
    static std::vector<std::string> presentedErrors();
};
