#pragma once

// How many health records the user has per record category and per sample
// type. Only the construction the profile needs stands here (it keeps the
// profile and its two queues); the record pages' counting fills it in.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class QVProfile;

class QVMedicalRecordCountProvider : public KQObject {
    KQ_CLASS(QVMedicalRecordCountProvider, KQObject)

public:
    // Keeps the profile strongly: the two live together until the process ends.
    static std::shared_ptr<QVMedicalRecordCountProvider> initWithProfile(std::shared_ptr<QVProfile> profile);

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const KQQueueRef& clientQueue() const { return clientQueue_; }
    const KQQueueRef& countingQueue() const { return countingQueue_; }

protected:
    QVMedicalRecordCountProvider() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    KQQueueRef clientQueue_;
    KQQueueRef countingQueue_;
};
