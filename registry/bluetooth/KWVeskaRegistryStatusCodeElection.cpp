#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "registry/devicelink/VXQueue.h"

#include <map>
#include <mutex>

namespace {

// Lowest rank first.
constexpr VXPairedDeviceRegistryStatusCode kPrecedence[] = {
    VXPairedDeviceRegistryStatusCodeReady,     VXPairedDeviceRegistryStatusCodeSwitching,
    VXPairedDeviceRegistryStatusCodePairing,   VXPairedDeviceRegistryStatusCodeMigrating,
    VXPairedDeviceRegistryStatusCodeUnpairing, VXPairedDeviceRegistryStatusCodeInvalid,
};

const std::map<uint64_t, int>& rankOfCode() {
    static const std::map<uint64_t, int> ranks = [] {
        std::map<uint64_t, int> m;
        for (int rank = 0; rank < static_cast<int>(std::size(kPrecedence)); ++rank) m[kPrecedence[rank]] = rank;
        return m;
    }();
    return ranks;
}

KQValue votesValue(const std::vector<uint64_t>& votes) {
    std::vector<KQValue> values;
    values.reserve(votes.size());
    for (uint64_t vote : votes) values.emplace_back(static_cast<int64_t>(vote));
    return KQValue(KQArray(std::move(values)));
}

}  // namespace

std::shared_ptr<KWVeskaRegistryStatusCodeElection> KWVeskaRegistryStatusCodeElection::initWithQueue(
    KQQueueRef queue, std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate) {
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election(new KWVeskaRegistryStatusCodeElection(std::move(queue)));
    election->delegate_ = std::move(delegate);
    return election;
}

std::shared_ptr<KWVeskaRegistryStatusCodeElection> KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(
    KQQueueRef queue, std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate> delegate) {
    // One per process; the test reset forgets it, so each test's election votes on that test's queue.
    static std::mutex mutex;
    static std::shared_ptr<KWVeskaRegistryStatusCodeElection> shared;
    static std::once_flag hook;
    std::call_once(hook, [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(mutex);
            shared.reset();
        });
    });
    std::lock_guard lock(mutex);
    if (!shared) {
        // Made before the daemon controller names its queue: the election votes where the registry runs.
        if (!queue) queue = VXQueue::registryDaemonQueue()->queue();
        shared = initWithQueue(std::move(queue), std::move(delegate));
    }
    return shared;
}

std::shared_ptr<KWVeskaRegistryStatusCodeElection> KWVeskaRegistryStatusCodeElection::sharedInstance() {
    return sharedInstanceWithQueue(nullptr, {});
}

std::optional<std::string> KWVeskaRegistryStatusCodeElection::statusCodeStringForStatusCode(uint64_t statusCode) {
    switch (statusCode) {
        case VXPairedDeviceRegistryStatusCodeInvalid: return "VXPairedDeviceRegistryStatusCodeInvalid";
        case VXPairedDeviceRegistryStatusCodePairing: return "VXPairedDeviceRegistryStatusCodePairing";
        case VXPairedDeviceRegistryStatusCodeReady: return "VXPairedDeviceRegistryStatusCodeReady";
        case VXPairedDeviceRegistryStatusCodeSwitching: return "VXPairedDeviceRegistryStatusCodeSwitching";
        case VXPairedDeviceRegistryStatusCodeMigrating: return "VXPairedDeviceRegistryStatusCodeMigrating";
        case VXPairedDeviceRegistryStatusCodeUnpairing: return "VXPairedDeviceRegistryStatusCodeUnpairing";
        default: return std::nullopt;
    }
}

std::shared_ptr<KWVeskaRegistryStatusCodeVote> KWVeskaRegistryStatusCodeElection::newStatusCodeVote(
    VXPairedDeviceRegistryStatusCode statusCode) {
    auto vote = newTypedResource({});
    vote->setStatusCodeVoteNumber(statusCode);
    updateStatusCode();
    return vote;
}

void KWVeskaRegistryStatusCodeElection::resourceWasRemoved() {
    KQ_ASSERT_ON_QUEUE(queue());
    KQLogDefault(VXLogKWLibrary(), "KWVeskaRegistryStatusCodeElection: resourceWasRemoved");
    updateStatusCode();
}

void KWVeskaRegistryStatusCodeElection::updateStatusCode() {
    std::vector<uint64_t> votes;
    eachResource([&](const KWVeskaRegistryStatusCodeVote& vote) {
        if (vote.statusCodeVoteNumber()) votes.push_back(*vote.statusCodeVoteNumber());
    });
    setStatusCode(holdElectionWithVotes(votes));
}

VXPairedDeviceRegistryStatusCode KWVeskaRegistryStatusCodeElection::holdElectionWithVotes(
    const std::vector<uint64_t>& votes) const {
    const auto& ranks = rankOfCode();
    int best = -1;
    for (uint64_t vote : votes) {
        auto found = ranks.find(vote);
        const int rank = found == ranks.end() ? 0 : found->second;  // unknown codes count as Ready
        if (rank > best) best = rank;
    }
    VXPairedDeviceRegistryStatusCode result = best < 0 ? VXPairedDeviceRegistryStatusCodeInvalid : kPrecedence[best];
    // Switching alone means no component is ready to serve.
    if (votes.size() == 1 && result == VXPairedDeviceRegistryStatusCodeSwitching) {
        result = VXPairedDeviceRegistryStatusCodeInvalid;
    }
    KQLogDefault(VXLogKWLibrary(),
                 "KWVeskaRegistryStatusCodeElection: Held VXPairedDeviceRegistryStatusCode election. statusCode: "
                 "[%ld]%@ votes: %@",
                 static_cast<long>(result), KQValue(statusCodeStringForStatusCode(result).value_or("")),
                 votesValue(votes));
    return result;
}

void KWVeskaRegistryStatusCodeElection::setStatusCode(VXPairedDeviceRegistryStatusCode statusCode) {
    if (statusCode == statusCode_) return;
    KQLogDefault(VXLogKWLibrary(), "KWVeskaRegistryStatusCodeElection: Setting statusCode to [%ld]%@",
                 static_cast<long>(statusCode), KQValue(statusCodeStringForStatusCode(statusCode).value_or("")));
    statusCode_ = statusCode;
    if (auto delegate = delegate_.lock()) {
        delegate->statusCodeManagerElectionOutcomeChanged(
            std::static_pointer_cast<KWVeskaRegistryStatusCodeElection>(shared_from_this()), statusCode);
    }
}
