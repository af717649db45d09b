/*
 * Sends protobufs to the default paired device, tries refused ones again, and keeps a list of how
 * sends ended. sendProtoBuf builds the options and the record, then trySend makes the first try
 * directly and queues later ones on the main queue. A record joins the list once its send is
 * accepted or out of tries, so a send still waiting for a retry is not in it. The list is shared
 * by the whole process under its own mutex.
 */
#include "platform/kits/proximity/JEQSeekwell.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"

const char* const JEQFindLocalDeviceServerName = "com.orvane.seekwell.findlocaldevice";
const char* const JEQFindLocalDeviceEntitlementName = "com.orvane.seekwell.findlocaldevice.allowed";

std::string JEQSeekwellBundlePath() { return KQRoot::resolve("/System/Share/PrivateLibraries/Seekwell.library"); }
std::string JEQFindMeHelperPath() { return JEQSeekwellBundlePath() + "/findme"; }

namespace {

struct Sends {
    std::mutex mutex;
    std::vector<JEQSendRecord> records;
};

Sends& sendState() {
    // Built once on first use and never freed, so the reset hook is registered a single time and
    // the list lasts until the process ends.
    static Sends* made = [] {
        auto* state = new Sends();
        kq::detail::addTestResetHook([] { JEQSeekwellTesting::reset(); });
        return state;
    }();
    return *made;
}

KQ_LOG_HANDLE(seekwellLog, "com.orvane.seekwell", "service")

constexpr size_t kKept = 512;

bool trySend(const QLXProtobufRef& protobuf, const QLXServiceRef& service, int64_t priority, const KQDictionary& options,
             JEQSendRecord record, int64_t triesLeft, double retryInterval) {
    std::string identifier;
    KQErrorRef error;
    const bool accepted = service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
        protobuf, KQSet{KQValue(QLXDefaultPairedDevice)}, priority, options, &identifier, &error);
    // With a retryCount of 2 the tries run with 2, 1 and 0 left, so a send is refused at most
    // three times and recorded on the third. Zero or less means a single try.
    if (accepted || triesLeft <= 0) {
        record.identifier = identifier;
        auto& st = sendState();
        std::lock_guard lock(st.mutex);
        // Drops the oldest record once 512 are held.
        if (st.records.size() >= kKept) st.records.erase(st.records.begin());
        st.records.push_back(record);
    }
    if (!accepted) {
        KQLogError(seekwellLog(), "Send of type %d refused: %{public}@", int(protobuf->type()),
                   error ? error->description() : std::string("(no error)"));
        // The copies captured here keep the arguments for the retry, whose result is not returned
        // to the caller.
        if (triesLeft > 0)
            KQQueue::main()->after(retryInterval, [=] {
                trySend(protobuf, service, priority, options, record, triesLeft - 1, retryInterval);
            });
    }
    return accepted;
}

}  // namespace

bool JEQQLXServiceDelegate::sendProtoBuf(const QLXProtobufRef& protobuf, const QLXServiceRef& service,
                                         int64_t priority, const std::string& responseIdentifier,
                                         bool expectsResponse, int64_t retryCount, double retryInterval) {
    // Nothing is recorded or retried for a null argument.
    if (!protobuf || !service) return false;
    KQDictionary options;
    if (expectsResponse) options.set(QLXSendMessageOptionExpectsPeerResponseKey, true);
    if (!responseIdentifier.empty()) options.set(QLXSendMessageOptionPeerResponseIdentifierKey, responseIdentifier);
    JEQSendRecord record{protobuf->type(), protobuf->isResponse(), priority, responseIdentifier,
                         expectsResponse,  retryCount,             retryInterval};
    return trySend(protobuf, service, priority, options, record, retryCount, retryInterval);
}

std::vector<JEQSendRecord> JEQSeekwellTesting::sends() {
    auto& st = sendState();
    std::lock_guard lock(st.mutex);
    return st.records;
}

void JEQSeekwellTesting::reset() {
    auto& st = sendState();
    std::lock_guard lock(st.mutex);
    st.records.clear();
}
