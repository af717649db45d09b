#pragma once

// The find-local-device connection service's two sides: what the device
// finder daemon exports to local clients, and what it expects of each
// client (its application identifier and the watch's answers).

#include <functional>
#include <memory>
#include <string>

#include "platform/ipc/KQQIPCInterface.h"

class JEQSeekwellController {
public:
    virtual ~JEQSeekwellController() = default;
    // Asks the watch to play its sound (and flash); the answer comes back as
    // playedSound: / playedSoundAndLED: to the client that asked.
    virtual void playSoundRemotely() = 0;
    virtual void playSoundAndFlashRemotely() = 0;
};

class JEQWhereIsMyCompanionConnectionProtocol {
public:
    virtual ~JEQWhereIsMyCompanionConnectionProtocol() = default;
    virtual void applicationIdentifierWithReply(std::function<void(std::string)> reply) = 0;
    virtual void playedSound(bool didPlay) = 0;
    virtual void playedSoundAndLED(bool didPlay) = 0;
};

std::shared_ptr<KQQIPCInterface> JEQSeekwellControllerQIPCInterface();
std::shared_ptr<KQQIPCInterface> JEQWhereIsMyCompanionConnectionProtocolQIPCInterface();
