#pragma once

// The platform's unlock-pairing manager: pairs this device with another for
// unlock. Here it keeps which devices are paired, in memory; answers come on
// the manager's own queue. The test face scripts the answers and records
// the calls.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

class KQUnlockPairingManager {
public:
    static std::shared_ptr<KQUnlockPairingManager> sharedInstance();

    // `deviceID` names the other device; `key` may be empty.
    void enableUnlockWithDevice(const std::string& deviceID, const KQData& key, const std::string& passcode,
                                std::function<void(bool success, const KQErrorRef& error)> completionHandler);
    void disableUnlockWithDevice(const std::string& deviceID);
    bool isUnlockEnabledWithDevice(const std::string& deviceID) const;

private:
    KQUnlockPairingManager() = default;
};

namespace KQUnlockPairingTesting {

struct EnableCall {
    std::string deviceID;
    KQData key;
    std::string passcode;
};
// Each later enable answers the next scripted error (nil: success) in order; none left: success.
void scriptEnableResults(std::vector<KQErrorRef> results);
std::vector<EnableCall> enableCalls();
std::vector<std::string> disableCalls();

}  // namespace KQUnlockPairingTesting
