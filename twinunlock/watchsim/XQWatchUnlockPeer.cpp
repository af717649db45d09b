// The paired-unlock watch side in the watch simulator ("Peers": ["twinunlock"]):
// it answers the phone's state query from the watch's script entry
// ("TwinUnlock": {"HasPasscode", "Locked", "UnlockOnly", "WristDetection"}; a
// watch with a passcode, unlocked, not unlock-only and wrist detection on by
// default), takes the phone's states, unlock notices and requests, and asks
// the phone for remote actions on the control socket's word.
//
// Control ("peer" with name "twinunlock"):
//   {"remoteAction": A, "passcodeType": T}  sends a remote action (type 100); answers its "identifier"
//   {"result": N}     the phone's latest answer to the watch's request of type N:
//                     {"answered", "success", "errorDomain", "errorCode"}
//   {"phoneState": true}  the phone's latest state: {"states", "hasPasscode", "isLocked", "isUnlockOnly"}
// Status, per watch: {results, phoneStates, unlocks, requests}.

#include <map>

#include "platform/devicelink/QLXFrame.h"
#include "platform/tools/watchsim/KQWatchPeer.h"
#include "twinunlock/core/XQPeer.h"
#include "twinunlock/core/XQProtoMessages.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

struct Record {
    KQArray results, phoneStates, requests;
    int64_t unlocks = 0;
};

class WatchUnlockPeer : public kq::watchsim::WatchPeer {
public:
    explicit WatchUnlockPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf) return;
        Record& record = records_[watch];
        switch (frame.type) {
        case XQMessageGetPasscodeState:
            answer(watch, frame, XQMessagePasscodeState, ownState(watch)->data());
            break;
        case XQMessagePasscodeState:
            if (auto state = XQProtoPasscodeState::initWithData(frame.payload)) record.phoneStates.add(describe(*state));
            break;
        case XQMessageRequestCompleted:
            if (auto done = XQProtoRequestCompleted::initWithData(frame.payload)) {
                KQErrorRef error = done->errorData() ? XQPeer::unarchiveError(*done->errorData()) : nullptr;
                record.results.add(KQDictionary{{"messageID", uint64_t(done->messageID())},
                                                {"success", done->success()},
                                                {"errorDomain", error ? error->domain() : std::string()},
                                                {"errorCode", error ? error->code() : int64_t(0)}});
            }
            break;
        case XQMessageDidUnlock:
            ++record.unlocks;
            break;
        default:
            record.requests.add(uint64_t(frame.type));
            // The phone's own requests that want an answer are carried out at once.
            if (frame.type == XQMessageStartRemoteAction || frame.type == XQMessageRemoveLockout) {
                auto done = XQProtoRequestCompleted::init();
                done->setMessageID(frame.type);
                done->setSuccess(true);
                done->setPasscodeState(ownState(watch));
                answer(watch, frame, XQMessageRequestCompleted, done->data());
            }
            break;
        }
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, r] : records_)
            out.set(watch.UUIDString(), KQDictionary{{"results", r.results},
                                                     {"phoneStates", r.phoneStates},
                                                     {"unlocks", r.unlocks},
                                                     {"requests", r.requests}});
        return out;
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& reply) override {
        const Record& record = records_[watch];
        if (request.get("remoteAction").isInteger()) {
            auto start = XQProtoStartRemoteAction::init();
            start->setActionID(uint32_t(request.get("remoteAction").integerValue()));
            if (request.get("passcodeType").isInteger()) start->setPasscodeType(uint32_t(request.get("passcodeType").integerValue()));
            QLXFrame frame = kq::watchsim::watchProtobufFrame(XQPeerServiceName, XQMessageStartRemoteAction, start->data());
            frame.expectsPeerResponse = true;
            reply.set(KQValue("identifier"), KQValue(frame.identifier));
            host_.sendToPhone(watch, std::move(frame));
            return true;
        }
        if (request.get("result").isInteger()) {
            const uint64_t id = uint64_t(request.get("result").integerValue());
            KQDictionary latest{{"answered", false}};
            for (const KQValue& r : record.results.values())
                if (r.dictionaryValue().get("messageID").unsignedValue() == id) {
                    latest = r.dictionaryValue();
                    latest.set(KQValue("answered"), KQValue(true));
                }
            for (const auto& [key, value] : latest) reply.set(key, value);
            return true;
        }
        if (request.get("phoneState").boolValue()) {
            KQDictionary latest = record.phoneStates.lastObject().dictionaryValue();
            for (const auto& [key, value] : latest) reply.set(key, value);
            reply.set(KQValue("states"), KQValue(int64_t(record.phoneStates.count())));
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<XQProtoPasscodeState> ownState(const KQUUID& watch) const {
        KQDictionary d = host_.watchEntry(watch).get("TwinUnlock").dictionaryValue();
        auto flag = [&](const char* key, bool fallback) { return d.get(key).isBool() ? d.get(key).boolValue() : fallback; };
        auto state = XQProtoPasscodeState::init();
        state->setHasPasscode(flag("HasPasscode", true));
        state->setIsLocked(flag("Locked", false));
        state->setIsUnlockOnly(flag("UnlockOnly", false));
        state->setIsWristDetectionEnabled(flag("WristDetection", true));
        return state;
    }

    static KQDictionary describe(const XQProtoPasscodeState& state) {
        return {{"hasPasscode", state.hasPasscode()}, {"isLocked", state.isLocked()}, {"isUnlockOnly", state.isUnlockOnly()}};
    }

    void answer(const KQUUID& watch, const QLXFrame& request, uint16_t type, const KQData& bytes) {
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(XQPeerServiceName, type, bytes, &request));
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, Record> records_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "twinunlock", {XQPeerServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<WatchUnlockPeer>(host); }}};

}  // namespace
