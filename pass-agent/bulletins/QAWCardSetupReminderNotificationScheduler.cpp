/*
 * Turns events about phone and watch cards into named background tasks, and turns fired tasks back
 * into reminder notifications. The task name is the only state kept per reminder: a prefix gives
 * its kind and the rest is the pass's unique ID, so handleTaskWithName needs no table of its own.
 * The note methods add, move or remove tasks under those names. When a task fires, the delegate is
 * asked about the pass as it is now, and posts the notification if the reminder still applies.
 */
#include "pass-agent/bulletins/QAWCardSetupReminderNotificationScheduler.h"

#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPasses.h"

namespace {

// No prefix is the start of another ("2nd-watch-" begins with a digit), so the order of the tests
// in handleTaskWithName does not matter. Tasks already scheduled carry these prefixes; changing
// one would leave them unrecognized.
constexpr const char* kCompanionPrefix = "companion-";
constexpr const char* kWatchPrefix = "watch-";
constexpr const char* kSecondWatchPrefix = "2nd-watch-";

KQDate fromNow(double seconds) { return KQDate(KQDate::now().timeIntervalSinceReferenceDate() + seconds); }

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::shared_ptr<QAWCardSetupReminderNotificationScheduler> QAWCardSetupReminderNotificationScheduler::init(
    std::weak_ptr<QAWCardSetupReminderNotificationSchedulerDelegate> delegate) {
    auto scheduler = std::shared_ptr<QAWCardSetupReminderNotificationScheduler>(new QAWCardSetupReminderNotificationScheduler());
    scheduler->delegate_ = std::move(delegate);
    std::weak_ptr<QAWCardSetupReminderNotificationScheduler> weak = scheduler;
    // The registration holds the scheduler weakly; a strong pointer would keep it alive, and the
    // destructor that unregisters the client would not run.
    QAWBackgroundTaskRegisterClient(kClientName, KQQueue::main(), [weak](const std::string& name, const QAWBackgroundTaskRef&) {
        if (auto s = weak.lock()) s->handleTaskWithName(name);
    });
    return scheduler;
}

QAWCardSetupReminderNotificationScheduler::~QAWCardSetupReminderNotificationScheduler() {
    QAWBackgroundTaskUnregisterClient(kClientName);
}

void QAWCardSetupReminderNotificationScheduler::noteCompanionPaymentPassAddedWithUniqueID(const std::string& uniqueID) {
    auto delegate = delegate_.lock();
    // A card already on the watch needs no reminder. With no delegate to ask, the reminder is
    // scheduled anyway and the check is left to the time it fires.
    if (delegate && delegate->hasWatchPaymentPassWithUniqueID(uniqueID)) return;
    // The latest allowed date parks the reminder. Its existence marks the card as waiting, and
    // activation later moves it to a near date.
    _scheduleReminderWithName(_reminderNameForCompanionPaymentPassWithUniqueID(uniqueID),
                              QAWBackgroundTask::maximumLegalStartDate());
}

void QAWCardSetupReminderNotificationScheduler::noteCompanionPaymentPassActivatedWithUniqueID(const std::string& uniqueID) {
    const std::string name = _reminderNameForCompanionPaymentPassWithUniqueID(uniqueID);
    // Only a card still marked as waiting gets further. Once its offer was displayed or the card
    // was removed, activation does not bring the reminder back.
    if (!_hasReminderWithName(name)) return;
    auto delegate = delegate_.lock();
    if (delegate && delegate->hasWatchPaymentPassWithUniqueID(uniqueID)) {
        _removeReminderWithName(name);
    } else {
        // Five minutes after activation, or one minute with shortened reminders. Scheduling under
        // the same name replaces the parked task.
        _scheduleReminderWithName(name, fromNow(QKShortenRemindersEnabled() ? 60 : 300));
    }
}

void QAWCardSetupReminderNotificationScheduler::noteCompanionPaymentPassRemovedWithUniqueID(const std::string& uniqueID) {
    _removeReminderWithName(_reminderNameForCompanionPaymentPassWithUniqueID(uniqueID));
    // Removing the task stops a future reminder; this call is for a notification that was already
    // posted.
    if (auto delegate = delegate_.lock()) delegate->removeReminderNotificationForPassWithUniqueID(uniqueID);
}

void QAWCardSetupReminderNotificationScheduler::noteOfferDisplayedForCompanionPaymentPassWithUniqueID(
    const std::string& uniqueID) {
    // The displayed offer takes the reminder's place. Dropping the task also clears the waiting
    // mark, so a later activation does nothing.
    _removeReminderWithName(_reminderNameForCompanionPaymentPassWithUniqueID(uniqueID));
    if (auto delegate = delegate_.lock()) delegate->removeReminderNotificationForPassWithUniqueID(uniqueID);
}

void QAWCardSetupReminderNotificationScheduler::noteWatchSetupCompleted() {}

void QAWCardSetupReminderNotificationScheduler::noteWatchPaymentPassNeedsVerificationWithUniqueID(
    const std::string& uniqueID) {
    const bool shortened = QKShortenRemindersEnabled();
    // The reminders come after one hour and one day (3600 and 86400 seconds), or after 60 and 300
    // seconds when shortened. They have separate names, so neither replaces the other; calling
    // this again restarts both.
    _scheduleReminderWithName(_firstReminderNameForWatchPaymentPassWithUniqueID(uniqueID), fromNow(shortened ? 60 : 3600));
    _scheduleReminderWithName(_secondReminderNameForWatchPaymentPassWithUniqueID(uniqueID),
                              fromNow(shortened ? 300 : 86400));
}

void QAWCardSetupReminderNotificationScheduler::noteWatchPaymentPassRemovedWithUniqueID(const std::string& uniqueID) {
    _removeReminderWithName(_firstReminderNameForWatchPaymentPassWithUniqueID(uniqueID));
    _removeReminderWithName(_secondReminderNameForWatchPaymentPassWithUniqueID(uniqueID));
    if (auto delegate = delegate_.lock()) delegate->removeReminderNotificationForPassWithUniqueID(uniqueID);
}

void QAWCardSetupReminderNotificationScheduler::handleTaskWithName(const std::string& taskName) {
    QAFNotice(QAFLogPayment(), "Handling reminder task %{public}@", taskName);
    if (startsWith(taskName, kCompanionPrefix)) {
        // The ID is whatever follows the prefix: "companion-P7" gives "P7". A name with none of
        // the three prefixes is logged above and otherwise ignored.
        _handleSetupReminderForCompanionPaymentPassWithUniqueID(taskName.substr(std::string(kCompanionPrefix).size()));
    } else if (startsWith(taskName, kWatchPrefix)) {
        _handleVerificationReminderForWatchPaymentPassWithUniqueID(taskName.substr(std::string(kWatchPrefix).size()));
    } else if (startsWith(taskName, kSecondWatchPrefix)) {
        _handleVerificationReminderForWatchPaymentPassWithUniqueID(
            taskName.substr(std::string(kSecondWatchPrefix).size()));
    }
}

void QAWCardSetupReminderNotificationScheduler::_handleSetupReminderForCompanionPaymentPassWithUniqueID(
    const std::string& uniqueID) {
    auto delegate = delegate_.lock();
    // Days may have passed since scheduling, so both facts are checked again: the card must still
    // be on the phone and still be missing from the watch.
    if (delegate && delegate->hasCompanionPaymentPassWithUniqueID(uniqueID) &&
        !delegate->hasWatchPaymentPassWithUniqueID(uniqueID)) {
        delegate->postAddReminderNotificationForPassWithUniqueID(uniqueID);
    }
}

void QAWCardSetupReminderNotificationScheduler::_handleVerificationReminderForWatchPaymentPassWithUniqueID(
    const std::string& uniqueID) {
    auto delegate = delegate_.lock();
    // Both verification reminders arrive here. If the card was verified after the first one, the
    // second posts nothing.
    if (delegate && delegate->hasWatchPaymentPassRequiringVerificationWithUniqueID(uniqueID)) {
        delegate->postVerifyReminderNotificationForPassWithUniqueID(uniqueID);
    }
}

bool QAWCardSetupReminderNotificationScheduler::_hasReminderWithName(const std::string& name) const {
    return QAWBackgroundTaskCopyTask(kClientName, name) != nullptr;
}

void QAWCardSetupReminderNotificationScheduler::_removeReminderWithName(const std::string& name) {
    if (_hasReminderWithName(name)) QAWBackgroundTaskRemoveTask(kClientName, name);
}

void QAWCardSetupReminderNotificationScheduler::_scheduleReminderWithName(const std::string& name, KQDate date) {
    // Any task under this name goes first, so a pass has at most one reminder of each kind and the
    // newest date wins.
    _removeReminderWithName(name);
    QAWBackgroundTask task;
    task.setStartDate(date);
    task.setEndDateForMaximumWindow();
    QAWBackgroundTaskAddTask(kClientName, name, task);
}

std::string QAWCardSetupReminderNotificationScheduler::_reminderNameForCompanionPaymentPassWithUniqueID(
    const std::string& uniqueID) {
    return kCompanionPrefix + uniqueID;
}
std::string QAWCardSetupReminderNotificationScheduler::_firstReminderNameForWatchPaymentPassWithUniqueID(
    const std::string& uniqueID) {
    return kWatchPrefix + uniqueID;
}
std::string QAWCardSetupReminderNotificationScheduler::_secondReminderNameForWatchPaymentPassWithUniqueID(
    const std::string& uniqueID) {
    return kSecondWatchPrefix + uniqueID;
}
