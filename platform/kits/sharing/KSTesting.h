#pragma once

// Test face of the activity sharing framework: the client's journal and
// scripted answers, the friend list section manager's scripted data, the
// reachability managers' scripted answers, and the journals of the messages
// launches and the competition analytics.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/sharing/KSFriend.h"

class KSFriendListSectionManager;
class KSFriendListSection;

namespace KSTesting {

// ---- client
struct ClientCall {
    std::string operation;  // the client operation's name, as declared
    std::string argument;   // the UUID string, destination or snapshot index
    std::string detail;     // "1"/"0" for visibility and mute; "callerID service" for invitations
    bool hadCompletion = true;
};
std::vector<ClientCall> clientCalls();

enum class Outcome { Success, Failure, Error };
struct ScriptedAnswer {
    Outcome outcome = Outcome::Success;
    // The error of Outcome::Error (a default one when none).
    KQErrorRef error{};
    // The account-status and multiple-devices answer.
    bool value = true;
    // Deferred answers wait for releaseDeferredAnswers().
    bool deferred = false;
};
// The next call of `operation` answers so (each scripted answer used once, in order);
// unscripted calls succeed with value YES.
void scriptAnswer(const std::string& operation, ScriptedAnswer answer);
// The value unscripted calls of `operation` answer with (YES when never set).
void setDefaultAnswerValue(const std::string& operation, bool value);
// Where completions run (the client's own queue when none).
void setCompletionQueue(KQQueueRef queue);
// Answers every deferred call now, oldest first.
void releaseDeferredAnswers();

// ---- section manager
struct SectionFixture {
    std::optional<KQDate> startDate{}, endDate{};
    // (friend, snapshot) per row.
    std::vector<std::pair<KSFriendRef, _XJFitnessFriendActivitySnapshotRef>> rows{};
};
std::shared_ptr<KSFriendListSection> makeSection(const SectionFixture& fixture);
// The manager's names of the scripted sections: "competing", "invitedByMe",
// "requestingMeToCompete", "requestedToCompeteByMe", "invitingMe", "noHiding",
// "myDataHiddenFrom", "hidingDataFromMe".
void setSection(KSFriendListSectionManager& manager, const std::string& name, std::shared_ptr<KSFriendListSection> section);
// The day sections, newest first.
void setDaySections(KSFriendListSectionManager& manager, std::vector<std::shared_ptr<KSFriendListSection>> sections);
void setMe(KSFriendListSectionManager& manager, KSFriendRef me);
void setFriends(KSFriendListSectionManager& manager, std::vector<KSFriendRef> friends);
struct Flags {
    bool hasAnyFriendsSetup = false;
    bool hasInitializedFriendData = false;
    std::optional<int64_t> totalNumberOfPendingRequests{};  // none: counted from the inbox sections
};
void setFlags(KSFriendListSectionManager& manager, Flags flags);
// Posts the changed notification from any thread (it reaches observers on the main thread).
void postFriendListChanged(KSFriendListSectionManager& manager);
// The fetches the manager made, at these virtual times.
std::vector<KQDate> fetches(const KSFriendListSectionManager& manager);

// ---- reachability
// How one destination answers on one service: reachable or not, or no answer.
void setReachability(const std::string& serviceIdentifier, const std::string& destination, std::optional<bool> reachable);
// The service's updates arrive in one batch per destination (default) or all in one.
void setReachabilityBatchesPerDestination(const std::string& serviceIdentifier, bool perDestination);

// ---- journals
std::vector<std::vector<std::string>> messagesLaunches();
struct AnalyticsReport {
    std::string event;  // "send", "accept", "ignore"
    int64_t source = 0;
    friend bool operator==(const AnalyticsReport&, const AnalyticsReport&) = default;
};
std::vector<AnalyticsReport> analyticsReports();

}  // namespace KSTesting
