/*
 * Wraps the shared link record in free functions that answer asynchronously. A device function
 * goes through perform, which journals the call, lets the record hold or fail it, runs the
 * matching record method and queues the completion with the resulting error. The two list
 * functions take a similar path through devicesAnswer, which reads a list instead of changing
 * state. The work on the record is done on the caller's thread before the function returns; only
 * the completion runs on the queue. No state is kept here apart from the log handle.
 */
#include "platform/devicelink/QLXLocalPairing.h"

#include "platform/core/KQOnceCallback.h"
#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/log/KQLog.h"

using kq::detail::QLXLinkRecord;

namespace {

KQ_LOG_HANDLE(pairingLog, "com.kq.devicelink", "localpairing")

std::string listText(const QLXServiceList& services) {
    // A missing list and an empty one must read differently in the journal: no list gives "*", an
    // empty list gives "(none)", and {"a", "b"} gives "a,b".
    if (!services) return "*";
    std::string out;
    for (const auto& s : *services) out += (out.empty() ? "" : ",") + s;
    return out.empty() ? "(none)" : out;
}

// Args are named explicitly by the callers, so the values are taken by copy and stay valid until
// the queue runs the block, long after the caller's locals are gone.
template <class... Args>
void callBack(const char* function, std::function<void(Args...)> completion, KQQueueRef queue, Args... args) {
    // Without a completion nothing is queued, but the caller's work on the record has already been
    // done.
    if (!completion) return;
    if (!queue) queue = KQQueue::global();
    KQOnceCallback<Args...> once(std::move(completion), function);
    queue->async([once, args...] { once(args...); });
}

// Journals the call; an injected failure answers instead of the record.
void perform(const char* function, const std::string& argument, const std::function<KQErrorRef()>& operation,
             QLXLocalPairingCompletion completion, KQQueueRef queue) {
    auto& record = QLXLinkRecord::shared();
    // The note comes first, so calls that are then held or failed appear in the journal too.
    record.note(std::string(function) + " " + argument);
    // A true answer ends the call here: no failure is taken, the operation does not run and this
    // function queues no completion.
    if (record.takeHold(function)) return;
    // The function name is the key for the failure. With a failure taken, the operation is
    // skipped, so the device's record stays as it was.
    KQErrorRef error = record.takeFailure(function);
    if (!error) error = operation();
    if (error) KQLogDefault(pairingLog(), "%{public}s(%{public}@): %{public}@", function, argument, error->description());
    callBack<KQErrorRef>(function, std::move(completion), std::move(queue), error);
}

// The member pointer picks which of the record's lists to read, so both queries share one path for
// journal, failure and answer.
void devicesAnswer(const char* function, std::vector<KQUUID> (QLXLinkRecord::*list)() const,
                   QLXLocalPairingDevicesCompletion completion, KQQueueRef queue) {
    auto& record = QLXLinkRecord::shared();
    record.note(function);
    KQErrorRef error = record.takeFailure(function);
    std::vector<KQUUID> devices;
    // The list is read only when no failure was taken, so an answer with an error carries an empty
    // vector.
    if (!error) devices = (record.*list)();
    callBack<std::vector<KQUUID>, KQErrorRef>(function, std::move(completion), std::move(queue), devices, error);
}

}  // namespace

void QLXLocalPairingGetPairedDevicesWithCompletionBlock(QLXLocalPairingDevicesCompletion completion, KQQueueRef queue) {
    devicesAnswer("QLXLocalPairingGetPairedDevicesWithCompletionBlock", &QLXLinkRecord::pairedDevices,
                  std::move(completion), std::move(queue));
}

void QLXLocalPairingGetPairingDevicesWithCompletionBlock(QLXLocalPairingDevicesCompletion completion, KQQueueRef queue) {
    devicesAnswer("QLXLocalPairingGetPairingDevicesWithCompletionBlock", &QLXLinkRecord::pairingDevices,
                  std::move(completion), std::move(queue));
}

// #Name turns the function's own name into the text used for the journal, the failure lookup and
// the log. The lambda may capture device by reference because perform runs it before returning; it
// must not be kept for later.
#define QLX_DEVICE_FUNCTION(Name, Method)                                                                     \
    void Name(const KQUUID& device, QLXLocalPairingCompletion completion, KQQueueRef queue) {                \
        perform(#Name, device.UUIDString(), [&] { return QLXLinkRecord::shared().Method(device); },           \
                std::move(completion), std::move(queue));                                                     \
    }

// Each line pairs a public function with the record method that does its work. Three functions
// share removeDevice and differ only in the name they are journalled and failed under, so an
// injected failure can be aimed at one of them.
QLX_DEVICE_FUNCTION(QLXLocalPairingAddPairedDevice, addPairedDevice)
QLX_DEVICE_FUNCTION(QLXLocalPairingConnectPairedDevice, connectPairedDevice)
QLX_DEVICE_FUNCTION(QLXLocalPairingSetupCompletedForPairedDevice, setupCompleted)
QLX_DEVICE_FUNCTION(QLXLocalPairingStopForDevice, stopForDevice)
QLX_DEVICE_FUNCTION(QLXLocalPairingUnpairStartForDevice, unpairStart)
QLX_DEVICE_FUNCTION(QLXLocalPairingUnpairForDevice, removeDevice)
QLX_DEVICE_FUNCTION(QLXLocalPairingDeletePairedDevice, removeDevice)
QLX_DEVICE_FUNCTION(QLXLocalPairingForgetPairedDevice, removeDevice)
QLX_DEVICE_FUNCTION(QLXLocalPairingDropUnmatchedTraffic, dropUnmatchedTraffic)
QLX_DEVICE_FUNCTION(QLXLocalPairingRedeliverMessages, redeliver)

#undef QLX_DEVICE_FUNCTION

void QLXLocalPairingSwitchActivePairedDevice(const std::optional<KQUUID>& device, QLXLocalPairingCompletion completion,
                                             KQQueueRef queue) {
    // No device is a valid argument here: it is journalled as "(none)" and passed on to the record
    // as an empty optional.
    perform("QLXLocalPairingSwitchActivePairedDevice", device ? device->UUIDString() : "(none)",
            [&] { return QLXLinkRecord::shared().switchDefault(device); }, std::move(completion), std::move(queue));
}

void QLXLocalPairingSetAllowedTrafficClassifiers(const KQUUID& device, const std::set<std::string>& classifiers,
                                                 QLXLocalPairingCompletion completion, KQQueueRef queue) {
    std::string text = device.UUIDString();
    // The set iterates in sorted order, so the journal text does not depend on how the caller
    // built it: {"b", "a"} is noted as the device's identifier followed by " a b".
    for (const auto& c : classifiers) text += " " + c;
    perform("QLXLocalPairingSetAllowedTrafficClassifiers", text,
            [&] { return QLXLinkRecord::shared().setAllowedTrafficClassifiers(device, classifiers); },
            std::move(completion), std::move(queue));
}

void QLXInitialLocalSyncStartedForServices(const QLXServiceList& services) {
    // The announcement is only a journal entry; there is no completion, so the failure and hold
    // checks of perform do not apply.
    QLXLinkRecord::shared().note("QLXInitialLocalSyncStartedForServices " + listText(services));
}

void QLXInitialLocalSyncCompletedForServices(const QLXServiceList& services) {
    QLXLinkRecord::shared().note("QLXInitialLocalSyncCompletedForServices " + listText(services));
}

void QLXLocalPairingReunionSyncStartedForServices(const QLXServiceList& services, QLXLocalPairingCompletion completion,
                                                  KQQueueRef queue) {
    // The operation does nothing and returns an empty error, so the completion gets an error only
    // when one was injected. perform is still used for its journal, hold and failure handling.
    perform("QLXLocalPairingReunionSyncStartedForServices", listText(services), [] { return KQErrorRef(); },
            std::move(completion), std::move(queue));
}

void QLXLocalPairingReunionSyncCompletedForServices(const QLXServiceList& services,
                                                    QLXLocalPairingCompletion completion, KQQueueRef queue) {
    perform("QLXLocalPairingReunionSyncCompletedForServices", listText(services), [] { return KQErrorRef(); },
            std::move(completion), std::move(queue));
}

void QLXGetDeliveryStatsWithCompletionBlock(std::function<void(KQDictionary statistics)> completion, KQQueueRef queue) {
    // The statistics are read now, on the caller's thread, and the completion gets that reading
    // even if it runs much later. This query is not journalled and takes no injected failure.
    callBack<KQDictionary>("QLXGetDeliveryStatsWithCompletionBlock", std::move(completion), std::move(queue),
                           QLXLinkRecord::shared().deliveryStatistics());
}
