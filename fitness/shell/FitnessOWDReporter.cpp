/*
 * Turns a share or a friend change into an event object and passes it to one private send step,
 * which wraps it in a container from the metrics connection and submits it. Each reporter keeps
 * the connection it was made with, which may be null. One reporter can be installed as the shared
 * one; a mutex guards that slot, and readers get null until someone sets it.
 */
#include "fitness/shell/FitnessOWDReporter.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXActivityTypes.h"

KQ_REGISTER_CLASS(FitnessOWDReporter)

namespace {
std::mutex sharedMutex;
std::shared_ptr<FitnessOWDReporter>& sharedSlot() {
    static auto* slot = [] {
        auto* made = new std::shared_ptr<FitnessOWDReporter>();
        // Registered once, when the slot is first used. The hook locks sharedMutex itself, and
        // callers already hold that lock here, so it has to run later, not during registration.
        kq::detail::addTestResetHook([] { FitnessOWDReporter::setSharedOWDReporter(nullptr); });
        return made;
    }();
    return *slot;
}
}  // namespace

std::shared_ptr<FitnessOWDReporter> FitnessOWDReporter::initWithServerConnection(std::shared_ptr<OWDServerConnection> connection) {
    auto reporter = std::shared_ptr<FitnessOWDReporter>(new FitnessOWDReporter());
    // Only logged: the caller still gets a working object, whose reports end in send without a
    // container.
    if (!connection) KQLogDefault(XJLogActivity(), "No OWD server connection");
    reporter->connection_ = std::move(connection);
    return reporter;
}

std::shared_ptr<FitnessOWDReporter> FitnessOWDReporter::sharedOWDReporter() {
    std::lock_guard lock(sharedMutex);
    return sharedSlot();
}

void FitnessOWDReporter::setSharedOWDReporter(std::shared_ptr<FitnessOWDReporter> reporter) {
    std::lock_guard lock(sharedMutex);
    sharedSlot() = std::move(reporter);
}

void FitnessOWDReporter::reportSharingItemActivityType(int32_t item, const std::optional<std::string>& activityType) {
    auto event = QYActivityOWDActivityCompanionShareEvent::init();
    event->setItem(static_cast<QYActivityOWDShareItem>(item));
    // Without an activity type the destination stays unset, which differs from Other, the value
    // for a type that is neither Messages nor Mail.
    if (activityType) {
        auto destination = *activityType == UXActivityTypeMessage ? QYActivityOWDShareDestination::Messages
                           : *activityType == UXActivityTypeMail  ? QYActivityOWDShareDestination::Email
                                                                  : QYActivityOWDShareDestination::Other;
        event->setShareDestination(destination);
    }
    send(kQYShareMetricIdentifier, event);
}

void FitnessOWDReporter::reportFriendChangeActionRelationshipStartDate(int32_t action, const std::optional<KQDate>& startDate) {
    auto event = QYActivityOWDActivityCompanionFriendChangeEvent::init();
    event->setAction(static_cast<QYActivityOWDFriendAction>(action));
    // An add (1) carries no day count. For the rest, a friendship begun ten days and some hours
    // ago reports 10.
    if (action != 1 && startDate) {
        auto days = KQGregorianCalendar::currentCalendar()->componentsFromDateToDate(KQCalendarUnitDay, *startDate, KQDate::now());
        event->setDaysSinceFriendAdded(days.day.value_or(0));
    }
    send(kQYFriendChangeMetricIdentifier, event);
}

void FitnessOWDReporter::send(uint32_t identifier, std::shared_ptr<WPCodable> event) {
    auto container = connection_ ? connection_->newMetricContainerWithIdentifier(identifier) : nullptr;
    if (!container) {
        KQLogDefault(XJLogActivity(), "No container for metric %06x", identifier);
        return;
    }
    // A container exists only if connection_ does, so connection_ needs no second check below.
    container->setMetric(std::move(event));
    bool submitted = connection_->submitMetric(container);
    KQLogDefault(XJLogActivity(), "Submitted metric %06x: %s", identifier, submitted ? "success" : "failed");
}
