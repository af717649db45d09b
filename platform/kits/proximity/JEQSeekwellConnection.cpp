/*
 * Describes both directions of the find-local-device connection so that calls can cross between
 * processes. Each interface pairs a table, which maps an operation name to the method run on the
 * receiving side, with a remote proxy that turns a local method call into a call by that name. The
 * names in proxy and table have to match, colons included, since the name is what links the two.
 */
#include "platform/kits/proximity/JEQSeekwellConnection.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

namespace {

class ControllerRemote : public KQQIPCRemoteProxy<JEQSeekwellController> {
public:
    void playSoundRemotely() override { call("playSoundRemotely"); }
    void playSoundAndFlashRemotely() override { call("playSoundAndFlashRemotely"); }
};

class ClientRemote : public KQQIPCRemoteProxy<JEQWhereIsMyCompanionConnectionProtocol> {
public:
    void applicationIdentifierWithReply(std::function<void(std::string)> reply) override {
        call("applicationIdentifierWithReply:", std::move(reply));
    }
    void playedSound(bool didPlay) override { call("playedSound:", didPlay); }
    void playedSoundAndLED(bool didPlay) override { call("playedSoundAndLED:", didPlay); }
};

}  // namespace

std::shared_ptr<KQQIPCInterface> JEQSeekwellControllerQIPCInterface() {
    // Built on the first call; later calls return the same object.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<JEQSeekwellController, ControllerRemote>(
        "JEQSeekwellController",
        {KQQIPCOperation("playSoundRemotely", &JEQSeekwellController::playSoundRemotely),
         KQQIPCOperation("playSoundAndFlashRemotely", &JEQSeekwellController::playSoundAndFlashRemotely)}));
    return iface;
}

std::shared_ptr<KQQIPCInterface> JEQWhereIsMyCompanionConnectionProtocolQIPCInterface() {
    // A method added to the protocol needs an entry here and a forward in ClientRemote.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<JEQWhereIsMyCompanionConnectionProtocol, ClientRemote>(
            "JEQWhereIsMyCompanionConnectionProtocol",
            {KQQIPCOperation("applicationIdentifierWithReply:",
                             &JEQWhereIsMyCompanionConnectionProtocol::applicationIdentifierWithReply),
             KQQIPCOperation("playedSound:", &JEQWhereIsMyCompanionConnectionProtocol::playedSound),
             KQQIPCOperation("playedSoundAndLED:", &JEQWhereIsMyCompanionConnectionProtocol::playedSoundAndLED)}));
    return iface;
}
