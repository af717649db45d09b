#pragma once

// Keeps the watch supplied with the phone's relevant passes over the
// relevancy service: a pending message (type 2) when the watch asks, at most
// once every 10 s, and the list itself (type 1) when it changed, got old or
// the watch waits for it. Every decision and send runs on the main queue.

#include <cstdint>
#include <memory>
#include <vector>
#include <optional>
#include <set>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/notify/KQNotificationCenter.h"

class QKPassLibrary;

inline constexpr uint16_t QAFRelevantPassesListType = 1;
inline constexpr uint16_t QAFRelevantPassesPendingType = 2;
inline constexpr double QAFRelevantPassesRequestThrottleSeconds = 10.0;

// What the relevant passes need of the agent.
class QAFRelevantPassesHost {
public:
    virtual ~QAFRelevantPassesHost() = default;
    virtual bool relevantPassesHaveCandidates() = 0;
    // The agent's check for candidate relevant passes, without completion.
    virtual void relevantPassesCheckForCandidates() = 0;
    // The pass library, kept until it answers.
    virtual QKPassLibrary& relevantPassesLibrary() = 0;
    // Sends on the relevancy service; failures are only logged.
    virtual void relevantPassesSendMessage(uint16_t type, const KQData& data, const KQDictionary& options) = 0;
};

class QAFRelevantPasses {
public:
    explicit QAFRelevantPasses(QAFRelevantPassesHost& host) : host_(host) {}
    QAFRelevantPasses(const QAFRelevantPasses&) = delete;
    QAFRelevantPasses& operator=(const QAFRelevantPasses&) = delete;

    void handleRelevantPassesDidChange(const KQNotification& notification);
    void handlePinrelayWillSendBulletinToTrovikWithSectionID(const std::string& sectionID);
    void fetchRelevantPassesAndNotifyTrovik();
    // The watch's relevancy request (type 3).
    void handleRelevantPassesNeededRequest();

    static KQDictionary pendingOptions();
    static KQDictionary listOptions();

    bool isTrovikWaitingForRelevantPasses() const { return trovikWaitingForRelevantPasses_; }
    const std::optional<KQSet>& lastSeenRelevantPassInfo() const { return lastSeenRelevantPassInfo_; }
    std::optional<KQDate> lastRelevantPassInfoSendDate() const { return lastRelevantPassInfoSendDate_; }
    std::optional<KQDate> lastRelevantPassRequestDate() const { return lastRelevantPassRequestDate_; }
    // Test face: ages the last send or request.
    void _setLastRelevantPassInfoSendDate(std::optional<KQDate> date) { lastRelevantPassInfoSendDate_ = date; }
    void _setLastRelevantPassRequestDate(std::optional<KQDate> date) { lastRelevantPassRequestDate_ = date; }

private:
    void handleFetchedRelevantPassInfo(const std::vector<KQDictionary>& entries, const std::string& notificationName);

    QAFRelevantPassesHost& host_;
    // Answers that arrive after this object is gone are dropped.
    std::shared_ptr<QAFRelevantPasses*> alive_ = std::make_shared<QAFRelevantPasses*>(this);
    bool trovikWaitingForRelevantPasses_ = false;
    std::optional<KQSet> lastSeenRelevantPassInfo_;
    std::optional<KQDate> lastRelevantPassInfoSendDate_;
    std::optional<KQDate> lastRelevantPassRequestDate_;
};
