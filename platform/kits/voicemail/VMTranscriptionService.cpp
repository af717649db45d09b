/*
 * Tracks the state of voicemail transcription and passes changes on. A service owns one task,
 * which counts retranscription requests, and one controller, which holds the transcribing state
 * and progress and sends them to delegates on their own queues. Reports about a transcript go into
 * an in-memory journal, while per-message state is written as flags in the voicemail store.
 * Availability and the count of state resets are shared by the whole process.
 */
#include "platform/kits/voicemail/VMTranscriptionService.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(VMVoicemailTranscriptionTask)
KQ_REGISTER_CLASS(VMTranscriptionController)
KQ_REGISTER_CLASS(VMTranscriptionService)

namespace {
// Shared by all tasks, unlike requests_, which belongs to one. The counter is never freed, so the
// test reset hook can zero it at any time.
std::atomic<int>& retranscriptionResets() {
    static std::atomic<int>* count = [] {
        auto* c = new std::atomic<int>(0);
        kq::detail::addTestResetHook([c] { c->store(0); });
        return c;
    }();
    return *count;
}
}  // namespace

std::shared_ptr<VMVoicemailTranscriptionTask> VMVoicemailTranscriptionTask::init() {
    return std::shared_ptr<VMVoicemailTranscriptionTask>(new VMVoicemailTranscriptionTask());
}
void VMVoicemailTranscriptionTask::resetRetranscriptionTaskState() { ++retranscriptionResets(); }
int VMVoicemailTranscriptionTask::retranscriptionStateResets() { return retranscriptionResets().load(); }
void VMVoicemailTranscriptionTask::retranscribeAllVoicemails() {
    std::lock_guard lock(mutex_);
    // Only the count goes up; no message is read or changed here.
    ++requests_;
}
int VMVoicemailTranscriptionTask::retranscriptionRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::shared_ptr<VMTranscriptionController> VMTranscriptionController::init() {
    return std::shared_ptr<VMTranscriptionController>(new VMTranscriptionController());
}
void VMTranscriptionController::addDelegateQueue(std::weak_ptr<VMTranscriptionControllerDelegate> delegate,
                                                 KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    // Without a queue the delegate is called on the main queue. It is held weakly, so the
    // controller does not keep it alive.
    delegates_.emplace_back(std::move(delegate), queue ? std::move(queue) : KQQueue::main());
}
bool VMTranscriptionController::isTranscribing() const {
    std::lock_guard lock(mutex_);
    return transcribing_;
}
int64_t VMTranscriptionController::completedUnitCount() const {
    std::lock_guard lock(mutex_);
    return completed_;
}
int64_t VMTranscriptionController::totalUnitCount() const {
    std::lock_guard lock(mutex_);
    return total_;
}
// Stores the state and copies the delegate list under the lock, then notifies with the lock
// released, so a receiver may call isTranscribing() without deadlock. There is no comparison with
// the old value: setting true twice notifies twice.
void VMTranscriptionController::setTranscribing(bool transcribing) {
    decltype(delegates_) delegates;
    {
        std::lock_guard lock(mutex_);
        transcribing_ = transcribing;
        delegates = delegates_;
    }
    for (auto& [delegate, queue] : delegates)
        queue->async([delegate, transcribing] {
            // The value is captured with the block, so a delegate hears the state of this call
            // even if a later call has changed it by then.
            if (auto d = delegate.lock()) d->transcriptionControllerDidChangeTranscribing(transcribing);
        });
    // Observers of the notification center are told as well, with this controller as the sender;
    // setProgress posts no such notification.
    KQNotificationCenter::defaultCenter().postNotificationName(VMVoicemailTranscribingStatusChangedNotification, this,
                                                               {{kVMVoicemailTranscriptionInProgress, transcribing}});
}
// Both counts change under one lock and travel together in one callback. Reading them through the
// two getters takes the lock twice, so a change may fall in between.
void VMTranscriptionController::setProgress(int64_t completed, int64_t total) {
    decltype(delegates_) delegates;
    {
        std::lock_guard lock(mutex_);
        completed_ = completed;
        total_ = total;
        delegates = delegates_;
    }
    for (auto& [delegate, queue] : delegates)
        queue->async([delegate, completed, total] {
            if (auto d = delegate.lock()) d->transcriptionControllerDidChangeProgress(completed, total);
        });
}

namespace {
std::atomic<bool>& transcriptionAvailable() {
    static std::atomic<bool>* available = [] {
        // Starts as available, and a test reset brings it back to that.
        auto* a = new std::atomic<bool>(true);
        kq::detail::addTestResetHook([a] { a->store(true); });
        return a;
    }();
    return *available;
}
}  // namespace

bool VMTranscriptionService::isTranscriptionAvailable() { return transcriptionAvailable().load(); }
void VMTranscriptionService::setTranscriptionAvailable(bool available) { transcriptionAvailable().store(available); }

std::shared_ptr<VMTranscriptionService> VMTranscriptionService::init() {
    auto service = std::shared_ptr<VMTranscriptionService>(new VMTranscriptionService());
    service->task_ = VMVoicemailTranscriptionTask::init();
    service->controller_ = VMTranscriptionController::init();
    return service;
}
void VMTranscriptionService::loadTranscriptionService() {
    std::lock_guard lock(mutex_);
    // Loading just records that it was asked for; repeating it changes nothing.
    loaded_ = true;
}
bool VMTranscriptionService::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}
void VMTranscriptionService::reportTranscriptionProblemForRecord(const VMStoreRecord& record) {
    std::lock_guard lock(mutex_);
    // Record 7 adds "problem 7". The store is not touched, unlike for a rating.
    journal_.push_back("problem " + std::to_string(record.identifier));
}
namespace {
// One flag of a stored message, saved so that every client sees it.
void setStoreFlag(uint64_t identifier, uint32_t flag, bool on) {
    auto store = VMStore::shared();
    // Posts the change only when a row was updated. Without a store, or with an unknown
    // identifier, nothing is written or posted.
    if (store && store->setFlagForRecord(identifier, flag, on)) store->save();
}
}  // namespace

void VMTranscriptionService::reportTranscriptionRatedAccurateForRecord(bool accurate, const VMStoreRecord& record) {
    {
        // The inner scope ends the lock before the store is written, so journal readers do not
        // wait on the database.
        std::lock_guard lock(mutex_);
        journal_.push_back(std::string("rated ") + (accurate ? "1 " : "0 ") + std::to_string(record.identifier));
    }
    // The flag says that a rating was given, not which one: accurate and inaccurate both set it,
    // and the verdict is kept only in the journal, as "rated 0 7" for an inaccurate record 7.
    setStoreFlag(record.identifier, kVMFlagTranscriptionRated, true);
}
void VMTranscriptionService::setTranscribingRecord(const VMStoreRecord& record, bool transcribing) {
    // Set before the transcribing flag, so that flag does not appear first without it, and not
    // cleared on stopping. Flags 1 become 1025, then 1537 while transcribing, and 1025 again after
    // the stop. A start saves twice, so it can post two changes.
    if (transcribing) setStoreFlag(record.identifier, kVMFlagTranscriptionAttempted, true);
    setStoreFlag(record.identifier, kVMFlagTranscribing, transcribing);
}
std::vector<std::string> VMTranscriptionService::journal() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, in the order the reports came in.
    return journal_;
}
