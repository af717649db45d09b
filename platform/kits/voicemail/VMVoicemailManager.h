#pragma once

// The voicemail client. One manager per user of it; every manager reads the
// messages from the store and sends its requests to the voicemail service
// through a backend (the daemon's connection; in tests the fake server of
// platform/testing). Without a backend the manager is not subscribed, and
// requests fail with VMVoicemailErrorNotConnected.
//
// Notifications go out on the main queue with the manager as object;
// replies arrive on a background queue. Flag changes apply asynchronously:
// when the store reports the change, `allVoicemails` is a new array, the
// changed messages are new objects, and the voicemails-changed notification
// names them under VMVoicemailVoicemailFlagsChangedKey.
//
// Marking as read sends at most one request per message while one is pending
// or the message is known read, so a caller that repeats it on every player
// tick costs nothing. A sent request stays pending until a list shows the
// message read or gone (a one-way backend answers before the change lands),
// or the backend reports it failed. Passcodes are handed straight to the backend: never
// kept, logged or described.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQProgress.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/voicemail/VMVoicemail.h"

inline constexpr const char VMVoicemailVoicemailsChangedNotification[] = "VMVoicemailVoicemailsChangedNotification";
inline constexpr const char VMVoicemailSubscriptionStateStatusChangedNotification[] =
    "VMVoicemailSubscriptionStateStatusChangedNotification";
inline constexpr const char VMVoicemailOnlineStatusChangedNotification[] = "VMVoicemailOnlineStatusChangedNotification";
inline constexpr const char VMVoicemailManagerStorageUsageChangedNotification[] =
    "VMVoicemailManagerStorageUsageChangedNotification";
inline constexpr const char VMVoicemailManagerAccountsDidChangeNotification[] =
    "VMVoicemailManagerAccountsDidChangeNotification";
inline constexpr const char VMVoicemailTranscribingStatusChangedNotification[] =
    "VMVoicemailTranscribingStatusChangedNotification";
// An array of the changed messages (objects).
inline constexpr const char VMVoicemailVoicemailFlagsChangedKey[] = "VMVoicemailVoicemailFlagsChangedKey";

// What the service tells every client.
struct VMServiceState {
    bool subscribed = false, online = false, messageWaiting = false, transcribing = false;
    uint64_t storageUsage = 0;  // per cent
    std::vector<VMAccountRef> accounts;
};

enum class VMServiceStateChange { Subscription, Online, StorageUsage, Accounts, Transcribing, Voicemails };

// The seam the daemon's connection (VMDaemonConnection) fills. Replies may come on any thread,
// late or never.
class VMVoicemailBackend {
public:
    using Reply = std::function<void(bool success, KQErrorRef error)>;
    virtual ~VMVoicemailBackend() = default;
    virtual VMServiceState state() = 0;
    // The records the service lists, newest first, when it serves them
    // itself; none: the managers read the store.
    virtual std::optional<std::vector<VMStoreRecord>> voicemailRecords() { return std::nullopt; }
    // Sets or clears one flag on each message.
    virtual void setFlag(const std::vector<uint64_t>& identifiers, uint32_t flag, bool on, Reply reply) = 0;
    virtual void removeVoicemails(const std::vector<uint64_t>& identifiers, Reply reply) = 0;
    virtual void greetingForAccount(const KQUUID& account,
                                    std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) = 0;
    virtual void setGreeting(const VMVoicemailGreetingRef& greeting, const KQUUID& account, Reply reply) = 0;
    virtual void setPasscode(const std::string& passcode, const KQUUID& account, Reply reply) = 0;
    virtual double maximumGreetingDuration(const KQUUID& account) = 0;
    virtual int64_t minimumPasscodeLength(const KQUUID& account) = 0;
    virtual int64_t maximumPasscodeLength(const KQUUID& account) = 0;
    virtual bool isGreetingChangeSupported(const KQUUID& account) = 0;
    virtual bool isPasscodeChangeSupported(const KQUUID& account) = 0;
    // The service's progress of the transcription under way, followed here; none before one began.
    // It is finished once the transcription ended.
    virtual std::shared_ptr<KQProgress> transcriptionProgress() { return nullptr; }
    // Fire-and-forget feedback on a message's transcript.
    virtual void reportTranscriptionRatedAccurate(uint64_t, bool) {}
    virtual void reportTranscriptionProblem(uint64_t) {}
};

class VMVoicemailManager : public KQObject {
    KQ_CLASS(VMVoicemailManager, KQObject)

public:
    static std::shared_ptr<VMVoicemailManager> init();
    ~VMVoicemailManager() override;

    // The backend every manager made afterwards uses (none: no service); a live manager made
    // without one takes it too.
    static void setBackend(std::shared_ptr<VMVoicemailBackend> backend);
    // The backend tells every manager of a state change.
    static void backendStateDidChange(VMServiceStateChange change);

    void requestInitialStateIfNecessaryAndSendNotifications(bool send);

    // Every message not deleted, newest first; a new array after every change.
    std::shared_ptr<const std::vector<VMVoicemailRef>> allVoicemails() const;
    VMVoicemailRef voicemailWithIdentifier(uint64_t identifier) const;
    std::vector<VMVoicemailRef> voicemailsPassingTest(const std::function<bool(const VMVoicemail&)>& test) const;
    uint64_t countOfVoicemailsPassingTest(const std::function<bool(const VMVoicemail&)>& test) const;

    void markVoicemailsAsRead(const std::vector<VMVoicemailRef>& voicemails);
    void markVoicemailAsRead(const VMVoicemailRef& voicemail) { markVoicemailsAsRead({voicemail}); }
    void trashVoicemails(const std::vector<VMVoicemailRef>& voicemails);
    void trashVoicemail(const VMVoicemailRef& voicemail) { trashVoicemails({voicemail}); }
    void removeVoicemailsFromTrash(const std::vector<VMVoicemailRef>& voicemails);
    void deleteVoicemails(const std::vector<VMVoicemailRef>& voicemails);
    // The person's rating of the message's transcript, and a report of a wrong one; nothing answers.
    void reportTranscriptionRatedAccurateForVoicemail(bool accurate, const VMVoicemailRef& voicemail);
    void reportTranscriptionProblemForVoicemail(const VMVoicemailRef& voicemail);

    bool isSubscribed() const;
    bool isOnline() const;
    bool isMessageWaiting() const;
    bool isTranscribing() const;
    // The backend's (VMVoicemailBackend::transcriptionProgress).
    std::shared_ptr<KQProgress> transcriptionProgress() const;
    uint64_t storageUsage() const;
    std::vector<VMAccountRef> accounts() const;

    double maximumGreetingDurationForAccountUUID(const KQUUID& account) const;
    void greetingForAccountUUIDCompletion(const KQUUID& account,
                                          std::function<void(VMVoicemailGreetingRef, KQErrorRef)> completion);
    void setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting, const KQUUID& account,
                                             std::function<void(bool, KQErrorRef)> completion);
    int64_t minimumPasscodeLengthForAccountUUID(const KQUUID& account) const;
    int64_t maximumPasscodeLengthForAccountUUID(const KQUUID& account) const;
    bool isGreetingChangeSupportedForAccountUUID(const KQUUID& account) const;
    bool isPasscodeChangeSupportedForAccountUUID(const KQUUID& account) const;
    void setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                             std::function<void(bool, KQErrorRef)> completion);

    std::string description() const override;

    struct Impl;

protected:
    VMVoicemailManager() = default;

private:
    std::shared_ptr<Impl> impl_;
};
using VMVoicemailManagerRef = std::shared_ptr<VMVoicemailManager>;
