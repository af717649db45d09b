#pragma once

// The registry's published status code, elected from the votes of the
// components that are busy. A vote is a resource: holding it keeps the vote,
// releasing or invalidating it withdraws it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "registry/bluetooth/KWResource.h"

using VXPairedDeviceRegistryStatusCode = uint64_t;
inline constexpr VXPairedDeviceRegistryStatusCode VXPairedDeviceRegistryStatusCodeInvalid = 0;
inline constexpr VXPairedDeviceRegistryStatusCode VXPairedDeviceRegistryStatusCodePairing = 1;
inline constexpr VXPairedDeviceRegistryStatusCode VXPairedDeviceRegistryStatusCodeReady = 2;
inline constexpr VXPairedDeviceRegistryStatusCode VXPairedDeviceRegistryStatusCodeSwitching = 3;
inline constexpr VXPairedDeviceRegistryStatusCode VXPairedDeviceRegistryStatusCodeMigrating = 4;
inline constexpr VXPairedDeviceRegistryStatusCode VXPairedDeviceRegistryStatusCodeUnpairing = 5;

class KWVeskaRegistryStatusCodeElection;

class KWVeskaRegistryStatusCodeElectionDelegate {
public:
    virtual ~KWVeskaRegistryStatusCodeElectionDelegate() = default;
    // After every change of the outcome, inside the step that changed it.
    virtual void statusCodeManagerElectionOutcomeChanged(const std::shared_ptr<KWVeskaRegistryStatusCodeElection>& election,
                                                         VXPairedDeviceRegistryStatusCode statusCode) = 0;
};

class KWVeskaRegistryStatusCodeVote : public KWResource {
    KQ_CLASS(KWVeskaRegistryStatusCodeVote, KWResource)

public:
    const std::optional<uint64_t>& statusCodeVoteNumber() const { return statusCodeVoteNumber_; }
    void setStatusCodeVoteNumber(std::optional<uint64_t> code) { statusCodeVoteNumber_ = code; }

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;

private:
    std::optional<uint64_t> statusCodeVoteNumber_;
};

class KWVeskaRegistryStatusCodeElection : public KWResourceManagerOf<KWVeskaRegistryStatusCodeVote> {
    KQ_CLASS(KWVeskaRegistryStatusCodeElection, KWResourceManager)

public:
    // The process's election: made on the first call, later arguments are ignored.
    static std::shared_ptr<KWVeskaRegistryStatusCodeElection> sharedInstanceWithQueue(
        KQQueueRef queue, std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate);
    static std::shared_ptr<KWVeskaRegistryStatusCodeElection> sharedInstance();
    static const KQClass* resourceClass() { return KWVeskaRegistryStatusCodeVote::kqClass(); }

    // A separate election; the process uses the shared one.
    static std::shared_ptr<KWVeskaRegistryStatusCodeElection> initWithQueue(
        KQQueueRef queue, std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate);

    void updateStatusCode();
    VXPairedDeviceRegistryStatusCode holdElectionWithVotes(const std::vector<uint64_t>& votes) const;
    void setStatusCode(VXPairedDeviceRegistryStatusCode statusCode);

    static std::optional<std::string> statusCodeStringForStatusCode(uint64_t statusCode);
    std::optional<std::string> statusCodeString() const { return statusCodeStringForStatusCode(statusCode_); }

    // The caller holds the vote for as long as its status applies.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> newStatusCodeVote(VXPairedDeviceRegistryStatusCode statusCode);

    VXPairedDeviceRegistryStatusCode statusCode() const { return statusCode_; }
    std::shared_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void resourceWasRemoved() override;

private:
    VXPairedDeviceRegistryStatusCode statusCode_ = VXPairedDeviceRegistryStatusCodeInvalid;
    std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate_;
};
