// The pass agent's watch side in the watch simulator ("Peers": ["passes"]).
// The watch acknowledges every message of the agent on its three services, on
// a standalone watch's sync engine service and on the payment target device's
// service (the simulator has already) and records it. Its pass database keeps
// what the general service's adds, updates and removals bring; a message
// carrying a library hash is answered with "I hold the newest hash" (type 9).
// As a standalone watch it answers the phone's sync engine with the passes it
// holds there (QAFPassSyncWatchSide).
//
// Control requests: {op: "send", service: "general" | "relevancy" |
// "remoteadmin" | "passsync" | "targetdevice", type, bytes} makes the watch
// send a request of that type to the phone; {op: "syncStore", passData,
// settings}, {op: "syncRemove", uniqueID} and {op: "syncSettings", uniqueID,
// settings} change the standalone watch's own passes and tell the phone.
// Status, per watch: {received: [{service, type, bytes, hasLibraryHash}],
// passes: [unique IDs], libraryHash, syncPasses: {unique ID: {passType,
// settings, manifest}}, syncCatalog: [[unique IDs]]}.

#include <map>
#include <set>

#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QAFPassSyncService.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

constexpr const char* kGeneral = "com.orvane.private.meltra.ledgra.general";
constexpr uint16_t kAdd = 1, kUpdate = 2, kRemove = 3, kNewLibraryHash = 8, kReceivedNewLibraryHash = 9;

const std::map<std::string, std::string>& services() {
    static const std::map<std::string, std::string> names{
        {"general", kGeneral},
        {"relevancy", "com.orvane.private.meltra.ledgra.relevancy"},
        {"remoteadmin", "com.orvane.private.meltra.ledgra.remoteadmin"},
        {"passsync", QAFPassSyncServiceName},
        {"targetdevice", QAFTargetDeviceServiceName},
    };
    return names;
}

std::string shortName(const std::string& service) {
    for (const auto& [name, full] : services())
        if (full == service) return name;
    return service;
}

std::optional<std::string> uniqueIDOf(const std::shared_ptr<QAFProtoPass>& pass) {
    if (!pass || !pass->passData()) return std::nullopt;
    auto decoded = QAFSecureUnarchiveObject<QKPass>(*pass->passData());
    if (!decoded || decoded->uniqueID.empty()) return std::nullopt;
    return decoded->uniqueID;
}

struct WatchPasses {
    KQArray received;
    std::set<std::string> passes;
    std::optional<KQData> libraryHash;
    QAFPassSyncWatchSide engine;
};

class PassPeer : public kq::watchsim::WatchPeer {
public:
    explicit PassPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf) return;
        WatchPasses& state = watches_[watch];
        std::shared_ptr<QAFProtoHash> hash;
        if (frame.service == kGeneral) hash = apply(state, frame.type, frame.payload);
        const bool hasHash = hash && hash->hashData();
        state.received.add(KQDictionary{{"service", shortName(frame.service)},
                                        {"type", int64_t(frame.type)},
                                        {"bytes", frame.payload},
                                        {"hasLibraryHash", hasHash}});
        if (frame.service == QAFPassSyncServiceName)
            for (const auto& answer : state.engine.receive(frame.type, frame.payload)) tellPhone(watch, answer);
        if (!hasHash) return;
        state.libraryHash = hash->hashData();
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(kGeneral, kReceivedNewLibraryHash, KQData{}));
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        const std::string op = request["op"].stringValue();
        QAFPassSyncWatchSide& engine = watches_[watch].engine;
        if (op == "syncStore") {
            auto told = engine.storePass(request["passData"].dataValue(), request["settings"].unsignedValue());
            if (!told) return false;
            tellPhone(watch, *told);
            return true;
        }
        if (op == "syncRemove") {
            tellPhone(watch, engine.removePass(request["uniqueID"].stringValue()));
            return true;
        }
        if (op == "syncSettings") {
            tellPhone(watch, engine.changeSettings(request["uniqueID"].stringValue(), request["settings"].unsignedValue()));
            return true;
        }
        if (op != "send") return false;
        auto service = services().find(request["service"].stringValue());
        if (service == services().end()) return false;
        QLXFrame frame = kq::watchsim::watchProtobufFrame(service->second, uint16_t(request["type"].integerValue()),
                                                          request["bytes"].dataValue());
        answer.set("identifier", frame.identifier);
        host_.sendToPhone(watch, frame);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, state] : watches_) {
            KQArray passes;
            for (const auto& id : state.passes) passes.add(id);
            KQDictionary entry{{"received", state.received}, {"passes", passes}};
            if (state.libraryHash) entry.set("libraryHash", *state.libraryHash);
            KQDictionary syncPasses;
            for (const auto& [id, held] : state.engine.passes()) {
                auto pass = QKPass::passWithArchiveData(held.passData);
                syncPasses.set(id, KQDictionary{{"passType", held.passType},
                                                {"settings", held.settings},
                                                {"manifest", pass ? pass->dictionaryRepresentation() : KQDictionary{}}});
            }
            entry.set("syncPasses", syncPasses);
            if (const auto& catalog = state.engine.catalog()) {
                KQArray groups;
                for (const auto& group : catalog->groups()) {
                    KQArray ids;
                    for (const auto& id : group) ids.add(id);
                    groups.add(ids);
                }
                entry.set("syncCatalog", groups);
            }
            out.set(watch.UUIDString(), entry);
        }
        return out;
    }

private:
    void tellPhone(const KQUUID& watch, const QAFPassSyncWatchSide::Message& message) {
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(QAFPassSyncServiceName, uint16_t(message.type), message.bytes));
    }

    // Keeps what the message changes; answers the library hash it carries.
    static std::shared_ptr<QAFProtoHash> apply(WatchPasses& state, uint16_t type, const KQData& payload) {
        switch (type) {
        case kAdd:
            if (auto add = QAFProtoAddPassRequest::initWithData(payload)) {
                if (auto id = uniqueIDOf(add->pass())) state.passes.insert(*id);
                return add->libraryHash();
            }
            break;
        case kUpdate:
            if (auto update = QAFProtoUpdatePassRequest::initWithData(payload)) {
                if (auto id = uniqueIDOf(update->pass())) state.passes.insert(*id);
                return update->libraryHash();
            }
            break;
        case kRemove:
            if (auto remove = QAFProtoRemovePassRequest::initWithData(payload)) {
                if (remove->passID()) state.passes.erase(*remove->passID());
                return remove->libraryHash();
            }
            break;
        case kNewLibraryHash:
            if (auto message = QAFProtoNewLibraryHashRequest::initWithData(payload)) return message->libraryHash();
            break;
        default:
            break;
        }
        return nullptr;
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, WatchPasses> watches_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "passes",
    {"com.orvane.private.meltra.ledgra.general", "com.orvane.private.meltra.ledgra.relevancy",
     "com.orvane.private.meltra.ledgra.remoteadmin", QAFPassSyncServiceName, QAFTargetDeviceServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<PassPeer>(host); }}};

}  // namespace
