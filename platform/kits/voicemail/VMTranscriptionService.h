#pragma once

// Transcription of voicemail audio, daemon side: the service the daemon
// loads once, its task (retranscription of every message) and the
// controller that reports transcribing state and progress to a delegate on
// the delegate's queue.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/voicemail/VMStore.h"

inline constexpr const char kVMVoicemailTranscriptionInProgress[] = "kVMVoicemailTranscriptionInProgress";

class VMVoicemailTranscriptionTask : public KQObject {
    KQ_CLASS(VMVoicemailTranscriptionTask, KQObject)

public:
    static std::shared_ptr<VMVoicemailTranscriptionTask> init();
    // Forgets which messages were already retranscribed (process-wide).
    static void resetRetranscriptionTaskState();
    static int retranscriptionStateResets();  // test face
    void retranscribeAllVoicemails();
    int retranscriptionRequests() const;

protected:
    VMVoicemailTranscriptionTask() = default;

private:
    mutable std::mutex mutex_;
    int requests_ = 0;
};

class VMTranscriptionControllerDelegate {
public:
    virtual ~VMTranscriptionControllerDelegate() = default;
    virtual void transcriptionControllerDidChangeTranscribing(bool) {}
    virtual void transcriptionControllerDidChangeProgress(int64_t, int64_t) {}
};

class VMTranscriptionController : public KQObject {
    KQ_CLASS(VMTranscriptionController, KQObject)

public:
    static std::shared_ptr<VMTranscriptionController> init();
    // Every delegate hears each change on its own queue.
    void addDelegateQueue(std::weak_ptr<VMTranscriptionControllerDelegate> delegate, KQQueueRef queue);
    bool isTranscribing() const;
    int64_t completedUnitCount() const;
    int64_t totalUnitCount() const;
    // Test face: each change is told to the delegates on their queues; a
    // change of transcribing is also posted in process
    // (VMVoicemailTranscribingStatusChangedNotification, the value under
    // kVMVoicemailTranscriptionInProgress).
    void setTranscribing(bool transcribing);
    void setProgress(int64_t completed, int64_t total);

protected:
    VMTranscriptionController() = default;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::weak_ptr<VMTranscriptionControllerDelegate>, KQQueueRef>> delegates_;
    bool transcribing_ = false;
    int64_t completed_ = 0, total_ = 0;
};

class VMTranscriptionService : public KQObject {
    KQ_CLASS(VMTranscriptionService, KQObject)

public:
    static std::shared_ptr<VMTranscriptionService> init();
    // Whether this device transcribes at all (process-wide; true unless a test says otherwise).
    static bool isTranscriptionAvailable();
    static void setTranscriptionAvailable(bool available);  // test face
    void loadTranscriptionService();
    bool isLoaded() const;
    const std::shared_ptr<VMVoicemailTranscriptionTask>& transcriptionTask() const { return task_; }
    const std::shared_ptr<VMTranscriptionController>& transcriptionController() const { return controller_; }
    void reportTranscriptionProblemForRecord(const VMStoreRecord& record);
    // The user's rating: the message is marked rated in the store (kVMFlagTranscriptionRated), saved.
    void reportTranscriptionRatedAccurateForRecord(bool accurate, const VMStoreRecord& record);
    // Test face: every report, as "problem <id>" or "rated <0|1> <id>".
    std::vector<std::string> journal() const;
    // Test face: the service starts or stops transcribing one message (kVMFlagTranscribing in the store, saved).
    void setTranscribingRecord(const VMStoreRecord& record, bool transcribing);

protected:
    VMTranscriptionService() = default;

private:
    std::shared_ptr<VMVoicemailTranscriptionTask> task_;
    std::shared_ptr<VMTranscriptionController> controller_;
    mutable std::mutex mutex_;
    bool loaded_ = false;
    std::vector<std::string> journal_;
};
using VMTranscriptionServiceRef = std::shared_ptr<VMTranscriptionService>;
