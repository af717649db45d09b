#pragma once

// The fake voicemail service for the voicemail client's users: a backend
// over the real store file under the test root. Flag and removal requests
// change the store and post its changed notification; the state (subscribed,
// online, waiting, storage use, accounts, transcribing) and the greeting and
// passcode replies are scripted. Replies come from a background queue. A
// transcription has a progress from its start, finished at its end.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/voicemail/VMVoicemailManager.h"

class VMTestVoicemailServer : public VMVoicemailBackend {
public:
    // Made and installed as the backend of every manager made afterwards.
    static std::shared_ptr<VMTestVoicemailServer> install();

    enum class ReplyKind { Success, FailureWithError, FailureWithoutError, SuccessWithError, Late, Never };
    // How greeting and passcode requests are answered; Late answers success
    // after `lateSeconds` of virtual time.
    void setReplyKind(ReplyKind kind, double lateSeconds = 5) {
        replyKind_ = kind;
        lateSeconds_ = lateSeconds;
    }
    void setGreeting(VMVoicemailGreetingRef greeting) { greeting_ = std::move(greeting); }

    void setSubscribed(bool v);
    void setOnline(bool v);
    void setMessageWaiting(bool v) { state_.messageWaiting = v; }
    void setStorageUsage(uint64_t v);
    void setTranscribing(bool v);
    void setAccounts(std::vector<VMAccountRef> v);

    // Adds a message to the store (with audio bytes when given) and saves.
    void addVoicemail(const VMStoreRecord& record, std::optional<std::string> audio = std::nullopt);

    // Requests as "flag <ids> <flag> <on>", "remove <ids>", "greeting", "setGreeting", "passcode".
    std::vector<std::string> journal() const;
    size_t passcodeRequests() const { return passcodes_; }

    VMServiceState state() override { return state_; }
    std::shared_ptr<KQProgress> transcriptionProgress() override { return progress_; }
    void setFlag(const std::vector<uint64_t>& identifiers, uint32_t flag, bool on, Reply reply) override;
    void removeVoicemails(const std::vector<uint64_t>& identifiers, Reply reply) override;
    void greetingForAccount(const KQUUID& account, std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) override;
    void setGreeting(const VMVoicemailGreetingRef& greeting, const KQUUID& account, Reply reply) override;
    void setPasscode(const std::string& passcode, const KQUUID& account, Reply reply) override;
    double maximumGreetingDuration(const KQUUID&) override { return 60; }
    int64_t minimumPasscodeLength(const KQUUID&) override { return 4; }
    int64_t maximumPasscodeLength(const KQUUID&) override { return 15; }
    bool isGreetingChangeSupported(const KQUUID& account) override;
    // Accounts that cannot change their greeting (all can by default).
    void setGreetingChangeUnsupported(const KQUUID& account) { noGreetingChange_.push_back(account); }
    // The passcode of the last request, held in memory only.
    const std::string& lastPasscode() const { return lastPasscode_; }
    bool isPasscodeChangeSupported(const KQUUID&) override { return true; }
    // Journalled as "rated <id> <accurate>" and "problem <id>".
    void reportTranscriptionRatedAccurate(uint64_t identifier, bool accurate) override;
    void reportTranscriptionProblem(uint64_t identifier) override;

private:
    void answer(std::function<void(bool, KQErrorRef)> reply);
    VMServiceState state_;
    std::shared_ptr<KQProgress> progress_;
    ReplyKind replyKind_ = ReplyKind::Success;
    double lateSeconds_ = 5;
    VMVoicemailGreetingRef greeting_;
    mutable std::mutex mutex_;
    std::vector<std::string> journal_;
    size_t passcodes_ = 0;
    std::vector<KQUUID> noGreetingChange_;
    std::string lastPasscode_;
};
