/*
 * Maps a kind of send and its input to the service, priority, options and payload type it goes out
 * with. Each case first assigns the whole result and then adds options through small lambdas that
 * share it. Nothing is sent here and no state is kept between calls, so equal input gives an equal
 * answer.
 */
#include "watchapp-connectivity/daemon/JVDSendTable.h"

#include "platform/devicelink/QLXDefines.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"

namespace {

// Shared by an app's request and its response; the other kinds take the maximum timeout or, for
// the paired-sync start, set none.
constexpr double kAppMessageTimeout = 15;

void set(KQDictionary& options, const char* key, KQValue value) { options.set(KQValue(key), std::move(value)); }

}  // namespace

std::optional<JVDSendParameters> JVDSendParametersFor(JVDSend send, const JVDSendInput& input) {
    JVDSendParameters p;
    // Refers to the options inside p, so it stays valid when a case assigns p. That assignment
    // empties the options, so it has to come before any lambda that adds one.
    auto& o = p.options;
    auto queueOne = [&](const std::string& key) { set(o, QLXSendMessageOptionQueueOneIdentifierKey, KQValue(key)); };
    auto timeoutMax = [&] { set(o, QLXSendMessageOptionTimeoutKey, KQValue(QLXMaxMessageTimeout)); };
    auto nonWaking = [&] { set(o, QLXSendMessageOptionNonWakingKey, KQValue(true)); };
    auto subService = [&] { set(o, QLXSendMessageOptionSubServiceKey, KQValue(input.communicationID)); };
    auto coupra = [&] { set(o, QLXSendMessageOptionCoupraIdentifiersOverrideKey, KQValue(input.coupraIdentifiers)); };
    // Stores the identifier in its byte form. On text that does not convert it sets nothing and
    // returns false, and the calling case gives up with nullopt.
    auto named = [&] {
        auto bytes = dataFromUUIDString(input.identifier);
        if (bytes) set(o, QLXSendMessageOptionUUIDKey, KQValue(*bytes));
        return bytes.has_value();
    };
    // A new JVDSend value needs its own case: without one the defaults come back, meaning the main
    // service, priority 0 and no options.
    switch (send) {
        case JVDSend::DaemonStarted:
            p = {JVDServiceChoice::Main, QLXPriorityUrgent, {}, JVDPayloadSendType::DaemonStarted};
            queueOne("JVDPayloadSendTypeDaemonStarted");
            nonWaking();
            timeoutMax();
            break;
        case JVDSend::InstalledAppsUpdated:
            p = {JVDServiceChoice::Main, QLXPriorityUrgent, {}, JVDPayloadSendType::InstalledAppsUpdated};
            // The key is fixed, so sends of this kind share a single waiting place.
            queueOne("JVDPayloadSendTypeInstalledAppsUpdated");
            timeoutMax();
            break;
        case JVDSend::FirstUnlockState:
            p = {JVDServiceChoice::ClassD, QLXPriorityUrgent, {}, JVDPayloadSendType::FirstUnlockState};
            queueOne("JVDProtoCompanionFirstUnlockState");
            timeoutMax();
            break;
        case JVDSend::FirstUnlockAck:
            p = {JVDServiceChoice::ClassD, QLXPriorityDefault, {}, JVDPayloadSendType::FirstUnlockAck};
            queueOne("JVDProtoCompanionFirstUnlockAck");
            timeoutMax();
            break;
        case JVDSend::TwinSyncComplicationsStarted:
            p = {JVDServiceChoice::ClassD, QLXPriorityDefault, {}, JVDPayloadSendType::TwinSyncComplicationsStarted};
            queueOne("JVDProtoTwinSyncComplicationsStarted");
            if (!named()) return std::nullopt;
            break;
        case JVDSend::AppRequest:
            p = {JVDServiceChoice::Main, QLXPriorityDefault, {}, JVDPayloadSendType::Request};
            coupra();
            set(o, QLXSendMessageOptionTimeoutKey, KQValue(kAppMessageTimeout));
            nonWaking();
            subService();
            set(o, QLXSendMessageOptionExpectsPeerResponseKey, KQValue(true));
            if (!named()) return std::nullopt;
            break;
        // Refers to the request through the peer response identifier, passed on as text. It is not
        // named by a UUID, so this case cannot fail on the identifier.
        case JVDSend::AppResponse:
            p = {JVDServiceChoice::Main, QLXPriorityDefault, {}, JVDPayloadSendType::Response};
            coupra();
            set(o, QLXSendMessageOptionTimeoutKey, KQValue(kAppMessageTimeout));
            nonWaking();
            subService();
            set(o, QLXSendMessageOptionPeerResponseIdentifierKey, KQValue(input.identifier));
            break;
        case JVDSend::ApplicationContext:
            p = {JVDServiceChoice::Main, QLXPriorityDefault, {}, JVDPayloadSendType::ApplicationContext};
            // Of several contexts of one app only the newest waits.
            queueOne(input.communicationID);
            subService();
            timeoutMax();
            nonWaking();
            set(o, QLXSendMessageOptionBypassCoupraKey, KQValue(true));
            break;
        case JVDSend::File:
            // With increasedPriorityTraffic a file gets the default priority, otherwise the sync
            // priority. User info below uses the default in both cases.
            p = {JVDServiceChoice::Main, input.increasedPriorityTraffic ? QLXPriorityDefault : QLXPrioritySync, {},
                 std::nullopt};
            subService();
            if (!named()) return std::nullopt;
            timeoutMax();
            coupra();
            set(o, QLXSendMessageOptionWantsProgress, KQValue(true));
            break;
        case JVDSend::UserInfo:
            p = {JVDServiceChoice::Main, QLXPriorityDefault, {}, std::nullopt};
            subService();
            if (!named()) return std::nullopt;
            timeoutMax();
            coupra();
            nonWaking();
            break;
    }
    return p;
}
