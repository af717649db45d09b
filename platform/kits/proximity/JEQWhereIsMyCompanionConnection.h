#pragma once

// A local client of the device finder's find-local-device service: asks the
// watch to play its sound and hears whether it did. One connection per
// process, made on first use and made again after it was invalidated.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/proximity/JEQSeekwellConnection.h"

class JEQWhereIsMyCompanionConnection : public KQObject, public JEQWhereIsMyCompanionConnectionProtocol {
    KQ_CLASS(JEQWhereIsMyCompanionConnection, KQObject)

public:
    static std::shared_ptr<JEQWhereIsMyCompanionConnection> sharedDeviceConnection();
    ~JEQWhereIsMyCompanionConnection() override;

    // The completion gets whether the watch played it, on the main queue; NO when the service cannot be reached.
    void playSoundOnCompanionWithCompletion(std::function<void(bool)> completion);

    void applicationIdentifierWithReply(std::function<void(std::string)> reply) override;
    void playedSound(bool didPlay) override;
    void playedSoundAndLED(bool /*didPlay*/) override {}

protected:
    JEQWhereIsMyCompanionConnection() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection();
    void answerAll(bool didPlay);

    std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::vector<std::function<void(bool)>> pending_;
};
