/*
 * Runs two flows that meet in one flag. A request from the watch, or a bulletin about to go there,
 * sends a pending message, starts a recomputation in the library and marks the watch as waiting. A
 * change notification fetches the current list, moves to the main queue, and sends the list if it
 * is changed, old or awaited. The waiting flag joins the two, since it lets an unchanged, recent
 * list go out after a request. The send date and the last list are updated when a list is sent,
 * the request date when a request is.
 */
#include "pass-agent/sync/QAFRelevantPasses.h"

#include <cmath>

#include "platform/devicelink/QLXDefines.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassLibraryService.h"

namespace {

std::string dateText(const std::optional<KQDate>& date) {
    return date ? KQValue(*date).description() : std::string("(null)");
}

// An unset value gives "(null)" and an empty set "()", so the log tells no list yet from an empty
// one. The size test puts commas between entries only, as in "(P1, P2)".
std::string idsText(const std::optional<KQSet>& set) {
    if (!set) return "(null)";
    std::string out = "(";
    for (const KQValue& entry : *set) {
        if (out.size() > 1) out += ", ";
        out += entry.dictionaryValue().get(QKPassLibraryRelevantInfoUniqueID).stringValue();
    }
    return out + ")";
}

}  // namespace

// The time-out is cast to int64_t so that it is stored as a whole number. The queue-one identifier
// differs from the one in listOptions, which keeps pending messages and lists apart.
KQDictionary QAFRelevantPasses::pendingOptions() {
    return KQDictionary{{QLXSendMessageOptionTimeoutKey, int64_t(2)},
                        {QLXSendMessageOptionForceLocalDeliveryKey, true},
                        {QLXSendMessageOptionBypassCoupraKey, true},
                        {QLXSendMessageOptionNonWakingKey, true},
                        {QLXSendMessageOptionQueueOneIdentifierKey, "relevancyPendingQueueOne"}};
}

KQDictionary QAFRelevantPasses::listOptions() {
    return KQDictionary{{QLXSendMessageOptionForceLocalDeliveryKey, true},
                        {QLXSendMessageOptionQueueOneIdentifierKey, "relevancyQueueOne"},
                        {QLXSendMessageOptionBypassCoupraKey, true},
                        {QLXSendMessageOptionNonWakingKey, true}};
}

// The section ID is only logged; a bulletin of any section asks for a fresh list.
void QAFRelevantPasses::handlePinrelayWillSendBulletinToTrovikWithSectionID(const std::string& sectionID) {
    QAFNotice(QAFLogGeneral(), "Bulletin distributor will send bulletin to watch for section ID %@ (has candidates %d)",
              sectionID, int64_t(host_.relevantPassesHaveCandidates()));
    fetchRelevantPassesAndNotifyTrovik();
}

void QAFRelevantPasses::handleRelevantPassesNeededRequest() {
    QAFNotice(QAFLogRelevance(), "Received relevant passes needed request from trovik");
    fetchRelevantPassesAndNotifyTrovik();
}

void QAFRelevantPasses::fetchRelevantPassesAndNotifyTrovik() {
    // Leaves the flag and the request date alone, so a call turned away here does not throttle the
    // next one.
    if (!host_.relevantPassesHaveCandidates()) return;
    const KQDate now = KQDate::now();
    if (lastRelevantPassRequestDate_) {
        // The absolute value covers a clock that was set back. After a jump of one hour the
        // difference is about -3600 s, which unsigned passes the throttle; signed, it would block
        // requests until the clock caught up.
        const double ago = std::fabs(now.timeIntervalSinceDate(*lastRelevantPassRequestDate_));
        // A refused request does not move the date, so the window runs from the last one that went
        // out: sent at 0 s, refused at 8 s, sent again at 11 s. Exactly 10 s passes.
        if (ago < QAFRelevantPassesRequestThrottleSeconds) {
            QAFNotice(QAFLogGeneral(), "Not requesting fetch of relevant passes; requested %.2f seconds ago", ago);
            return;
        }
    }
    host_.relevantPassesSendMessage(QAFRelevantPassesPendingType, QAFProtoRelevantPassesPendingRequest::init()->data(),
                                    pendingOptions());
    QAFNotice(QAFLogGeneral(), "Telling QKPassLibrary to do low-power update of relevant passes");
    host_.relevantPassesLibrary().recomputeRelevantPassesWithSearchMode(0);
    // Fetched lists are handled in a later main-queue block, so the flag is up before the answer
    // to this request is judged.
    trovikWaitingForRelevantPasses_ = true;
    lastRelevantPassRequestDate_ = now;
}

void QAFRelevantPasses::handleRelevantPassesDidChange(const KQNotification& notification) {
    QAFNotice(QAFLogGeneral(), "Relevant passes changed (notification %@), fetching...",
              notification.name.empty() ? std::string("(null)") : notification.name);
    // The callback holds a weak reference instead of this, and locks it inside the main-queue
    // block, so an object destroyed between the answer and that block is noticed too.
    std::weak_ptr<QAFRelevantPasses*> alive = alive_;
    const std::string name = notification.name;
    host_.relevantPassesLibrary().fetchCurrentRelevantPassInfo([alive, name](std::optional<std::vector<KQDictionary>> info) {
        // No answer is treated as an empty list and goes through the same decisions.
        std::vector<KQDictionary> entries = info.value_or(std::vector<KQDictionary>{});
        KQQueue::main()->async([alive, entries, name] {
            if (auto self = alive.lock()) (*self)->handleFetchedRelevantPassInfo(entries, name);
        });
    });
}

void QAFRelevantPasses::handleFetchedRelevantPassInfo(const std::vector<KQDictionary>& entries, const std::string&) {
    // The comparison uses a set of whole entries: a new text for the same pass counts as a change,
    // another order does not. The message is built from the vector and keeps the library's order.
    KQSet fresh;
    for (const auto& entry : entries) fresh.add(entry);
    const bool outdated = !lastRelevantPassInfoSendDate_ ||
                          std::fabs(KQDate::now().timeIntervalSinceDate(*lastRelevantPassInfoSendDate_)) >
                              QAFMaximumRelevancyResultsAge;
    const bool changed = !lastSeenRelevantPassInfo_ || !(*lastSeenRelevantPassInfo_ == fresh);
    const bool candidates = host_.relevantPassesHaveCandidates();
    // With no candidates and nothing fetched there is nothing to tell the watch, and this
    // outweighs all three reasons to send.
    const bool pointless = !candidates && fresh.size() == 0;
    const bool waiting = trovikWaitingForRelevantPasses_;
    if (!candidates && fresh.size() > 0) {
        QAFError(QAFLogGeneral(),
                 "We don't think there are relevant passes, but we just got a non-zero-sized list of relevant passes!");
        host_.relevantPassesCheckForCandidates();
    }
    QAFNotice(QAFLogGeneral(),
              "Fetched relevant passes, IDs=%@ previous %@ changed %d trovik waiting %d last send date %@ outdated %d has "
              "candidate %d",
              idsText(fresh), idsText(lastSeenRelevantPassInfo_), int64_t(changed), int64_t(waiting),
              dateText(lastRelevantPassInfoSendDate_), int64_t(outdated), int64_t(candidates));
    // A list that is not sent changes no state, so the stored set is the last list sent rather
    // than the last one fetched, and a waiting watch stays marked as waiting.
    if (pointless || !(outdated || changed || waiting)) return;
    lastSeenRelevantPassInfo_ = fresh;
    auto request = QAFProtoRelevantPassesRequest::init();
    std::vector<std::shared_ptr<QAFProtoRelevantPassTuple>> tuples;
    for (const auto& entry : entries) {
        auto tuple = QAFProtoRelevantPassTuple::init();
        tuple->setPassID(entry.get(QKPassLibraryRelevantInfoUniqueID).stringValue());
        tuple->setRelevantText(entry.get(QKPassLibraryRelevantInfoRelevantText).stringValue());
        tuples.push_back(tuple);
    }
    request->setPassRelevancyTuples(std::move(tuples));
    host_.relevantPassesSendMessage(QAFRelevantPassesListType, request->data(), listOptions());
    lastRelevantPassInfoSendDate_ = KQDate::now();
    trovikWaitingForRelevantPasses_ = false;
}
