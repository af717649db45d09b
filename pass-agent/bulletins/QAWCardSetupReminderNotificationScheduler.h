#pragma once

// Card reminders: one background task per reminder, so they outlive the
// agent. A phone card never added to the watch gets a setup reminder; a watch
// card waiting for verification gets two verification reminders. When one
// fires, the delegate is asked whether it still applies before it is posted.

#include <memory>
#include <string>

#include "pass-agent/stores/QAWBackgroundTask.h"

class QAWCardSetupReminderNotificationSchedulerDelegate {
public:
    virtual ~QAWCardSetupReminderNotificationSchedulerDelegate() = default;
    virtual bool hasWatchPaymentPassWithUniqueID(const std::string& uniqueID) = 0;
    virtual bool hasWatchPaymentPassRequiringVerificationWithUniqueID(const std::string& uniqueID) = 0;
    virtual bool hasCompanionPaymentPassWithUniqueID(const std::string& uniqueID) = 0;
    virtual bool hasAnyWatchPaymentPasses() = 0;
    virtual void postAddReminderNotificationForPassWithUniqueID(const std::string& uniqueID) = 0;
    virtual void postVerifyReminderNotificationForPassWithUniqueID(const std::string& uniqueID) = 0;
    virtual void removeReminderNotificationForPassWithUniqueID(const std::string& uniqueID) = 0;
};

class QAWCardSetupReminderNotificationScheduler
    : public std::enable_shared_from_this<QAWCardSetupReminderNotificationScheduler> {
public:
    static constexpr const char* kClientName = "QAWSetupReminders";

    // Registers the reminder client on the main queue.
    static std::shared_ptr<QAWCardSetupReminderNotificationScheduler> init(
        std::weak_ptr<QAWCardSetupReminderNotificationSchedulerDelegate> delegate = {});
    // Unregisters the client; the reminders stay scheduled.
    ~QAWCardSetupReminderNotificationScheduler();

    void noteCompanionPaymentPassAddedWithUniqueID(const std::string& uniqueID);
    void noteCompanionPaymentPassActivatedWithUniqueID(const std::string& uniqueID);
    void noteCompanionPaymentPassRemovedWithUniqueID(const std::string& uniqueID);
    void noteOfferDisplayedForCompanionPaymentPassWithUniqueID(const std::string& uniqueID);
    void noteWatchSetupCompleted();
    void noteWatchPaymentPassNeedsVerificationWithUniqueID(const std::string& uniqueID);
    void noteWatchPaymentPassRemovedWithUniqueID(const std::string& uniqueID);

    // The reminder client's task handler.
    void handleTaskWithName(const std::string& taskName);

    static std::string _reminderNameForCompanionPaymentPassWithUniqueID(const std::string& uniqueID);
    static std::string _firstReminderNameForWatchPaymentPassWithUniqueID(const std::string& uniqueID);
    static std::string _secondReminderNameForWatchPaymentPassWithUniqueID(const std::string& uniqueID);

    void setDelegate(std::weak_ptr<QAWCardSetupReminderNotificationSchedulerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

private:
    QAWCardSetupReminderNotificationScheduler() = default;
    void _handleSetupReminderForCompanionPaymentPassWithUniqueID(const std::string& uniqueID);
    void _handleVerificationReminderForWatchPaymentPassWithUniqueID(const std::string& uniqueID);
    bool _hasReminderWithName(const std::string& name) const;
    void _removeReminderWithName(const std::string& name);
    void _scheduleReminderWithName(const std::string& name, KQDate date);

    std::weak_ptr<QAWCardSetupReminderNotificationSchedulerDelegate> delegate_;
};
