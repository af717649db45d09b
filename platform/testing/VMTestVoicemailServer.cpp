/*
 * Plays the voicemail backend for VMVoicemailManager, over the shared VMStore. State setters
 * change the scripted state and then announce which part changed. Client requests are journalled
 * on the calling thread before any background work starts. Flag and removal requests then edit and
 * save the store and always report success, while greeting and passcode requests go through
 * answer, which follows the scripted reply kind.
 */
#include "platform/testing/VMTestVoicemailServer.h"

#include <fstream>

std::shared_ptr<VMTestVoicemailServer> VMTestVoicemailServer::install() {
    auto server = std::make_shared<VMTestVoicemailServer>();
    VMVoicemailManager::setBackend(server);
    return server;
}

void VMTestVoicemailServer::setSubscribed(bool v) {
    // Set before the announcement, so a manager that reads state() in response sees the new value.
    // The other announcing setters keep this order.
    state_.subscribed = v;
    VMVoicemailManager::backendStateDidChange(VMServiceStateChange::Subscription);
}

void VMTestVoicemailServer::setOnline(bool v) {
    state_.online = v;
    VMVoicemailManager::backendStateDidChange(VMServiceStateChange::Online);
}

void VMTestVoicemailServer::setStorageUsage(uint64_t v) {
    state_.storageUsage = v;
    VMVoicemailManager::backendStateDidChange(VMServiceStateChange::StorageUsage);
}

void VMTestVoicemailServer::setTranscribing(bool v) {
    // Starting again while a transcription is under way keeps its progress object; a new one is
    // made only when there is none or the last has finished.
    if (v && (!progress_ || progress_->isFinished())) progress_ = KQProgress::progressWithTotalUnitCount(1);
    // Completes the progress, 1 of 1 units, before the change is announced. The finished object
    // stays available until the next start.
    if (!v && progress_) progress_->setCompletedUnitCount(progress_->totalUnitCount());
    state_.transcribing = v;
    VMVoicemailManager::backendStateDidChange(VMServiceStateChange::Transcribing);
}

void VMTestVoicemailServer::setAccounts(std::vector<VMAccountRef> v) {
    state_.accounts = std::move(v);
    VMVoicemailManager::backendStateDidChange(VMServiceStateChange::Accounts);
}

void VMTestVoicemailServer::addVoicemail(const VMStoreRecord& record, std::optional<std::string> audio) {
    auto store = VMStore::shared();
    VMStoreRecord r = record;
    if (audio) {
        // The temporary stream closes at the end of this statement, so the audio is on disk before
        // the record that says it is available enters the store. An empty string still counts as
        // audio given.
        std::ofstream(VMStore::audioPathForIdentifier(r.identifier), std::ios::binary) << *audio;
        r.dataAvailable = true;
    }
    store->insertRecord(r);
    store->save();
}

std::vector<std::string> VMTestVoicemailServer::journal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return journal_;
}

namespace {

// Joins with commas and no spaces: 7 and 9 give "7,9", and an empty list gives an empty string.
std::string joined(const std::vector<uint64_t>& ids) {
    std::string out;
    for (auto id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

}  // namespace

void VMTestVoicemailServer::setFlag(const std::vector<uint64_t>& identifiers, uint32_t flag, bool on, Reply reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting flag 2 on messages 7 and 9 is journalled as "flag 7,9 2 1".
        journal_.push_back("flag " + joined(identifiers) + " " + std::to_string(flag) + " " + (on ? "1" : "0"));
    }
    // The task captures copies and not the server, so it can finish after the server is gone. The
    // reply comes after the save, so a client that reads the store from its reply finds the change
    // there.
    KQQueue::global(KQQoS::Utility)->async([identifiers, flag, on, reply] {
        auto store = VMStore::shared();
        for (auto id : identifiers) store->setFlagForRecord(id, flag, on);
        store->save();
        reply(true, nullptr);
    });
}

void VMTestVoicemailServer::reportTranscriptionRatedAccurate(uint64_t identifier, bool accurate) {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("rated " + std::to_string(identifier) + " " + (accurate ? "1" : "0"));
}

void VMTestVoicemailServer::reportTranscriptionProblem(uint64_t identifier) {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("problem " + std::to_string(identifier));
}

void VMTestVoicemailServer::removeVoicemails(const std::vector<uint64_t>& identifiers, Reply reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        journal_.push_back("remove " + joined(identifiers));
    }
    KQQueue::global(KQQoS::Utility)->async([identifiers, reply] {
        auto store = VMStore::shared();
        // Removal only marks the records with the deleted flag; they are not taken out of the
        // store here.
        for (auto id : identifiers) store->setFlagForRecord(id, kVMFlagDeleted, true);
        store->save();
        reply(true, nullptr);
    });
}

// Replies from a background queue, never inside the caller's own call. The reply kind is read when
// the request arrives, so a later setReplyKind does not alter a reply already queued. Never drops
// the callback without calling it.
void VMTestVoicemailServer::answer(std::function<void(bool, KQErrorRef)> reply) {
    auto error = KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorServer);
    switch (replyKind_) {
    case ReplyKind::Success: KQQueue::global(KQQoS::Utility)->async([reply] { reply(true, nullptr); }); break;
    case ReplyKind::FailureWithError: KQQueue::global(KQQoS::Utility)->async([reply, error] { reply(false, error); }); break;
    case ReplyKind::FailureWithoutError: KQQueue::global(KQQoS::Utility)->async([reply] { reply(false, nullptr); }); break;
    case ReplyKind::SuccessWithError: KQQueue::global(KQQoS::Utility)->async([reply, error] { reply(true, error); }); break;
    case ReplyKind::Late: KQQueue::global(KQQoS::Utility)->after(lateSeconds_, [reply] { reply(true, nullptr); }); break;
    case ReplyKind::Never: break;
    }
}

void VMTestVoicemailServer::greetingForAccount(const KQUUID&,
                                               std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        journal_.push_back("greeting");
    }
    auto greeting = greeting_;
    // The greeting is fixed at request time. SuccessWithError delivers both it and the error; the
    // failure kinds deliver a null greeting.
    answer([reply, greeting](bool ok, KQErrorRef error) { reply(ok ? greeting : nullptr, error); });
}

void VMTestVoicemailServer::setGreeting(const VMVoicemailGreetingRef&, const KQUUID&, Reply reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        journal_.push_back("setGreeting");
    }
    // The greeting passed in is not kept: greetingForAccount goes on returning the one scripted
    // through the one-argument setGreeting.
    answer(std::move(reply));
}

bool VMTestVoicemailServer::isGreetingChangeSupported(const KQUUID& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only listed accounts are refused, so an empty list supports all of them.
    for (const auto& unsupported : noGreetingChange_)
        if (unsupported == account) return false;
    return true;
}

void VMTestVoicemailServer::setPasscode(const std::string& passcode, const KQUUID&, Reply reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The passcode is kept and counted before the reply is chosen, so even a failed or
        // unanswered request shows up. The journal gets only the word "passcode", not the text.
        lastPasscode_ = passcode;
        journal_.push_back("passcode");
        ++passcodes_;
    }
    answer(std::move(reply));
}
