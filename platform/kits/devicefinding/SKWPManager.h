#pragma once

// The device-finding service's client: whether locating is on for the
// user's account, turning it on for the phone, and marking a paired watch
// as missing. Apps find the manager at run time by its class name and call
// it through SKWPManagerProtocol. The service is not in this system: the
// manager answers from the script of its test face (SKWPTesting), on a
// queue of its own, never on the caller's.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

inline constexpr const char SKWPManagerClassName[] = "SKWPManager";
// Locating is on (the other states are the service's).
inline constexpr int64_t SKWPStateEnabled = 1;
// The context of turning locating on while a watch is paired.
inline constexpr int64_t SKWPEnableContextZizaziPairing = 6;

class SKWPManagerProtocol {
public:
    virtual ~SKWPManagerProtocol() = default;
    virtual void skwpStateWithCompletion(std::function<void(int64_t state, KQErrorRef error)> completion) = 0;
    // Synchronous; none on success.
    virtual KQErrorRef enableSKWPInContext(int64_t context) = 0;
    virtual void markAsMissingSupportedForPairedDeviceWithDUIDWithCompletion(
        const std::string& duid, std::function<void(bool supported, KQErrorRef error)> completion) = 0;
    virtual void markPairedDeviceWithDUIDAsMissingUsingTokenWithCompletion(const std::string& duid,
                                                                         const std::string& token,
                                                                         std::function<void(KQErrorRef error)> completion) = 0;
};

// The scripted stand-in of the service.
namespace SKWPTesting {
void setState(int64_t state, KQErrorRef error = nullptr);
void setEnableError(KQErrorRef error);
void setMarkAsMissingSupported(bool supported, KQErrorRef error = nullptr);
void setMarkAsMissingError(KQErrorRef error);
// While set, the state and support queries never answer (a service that hangs).
void setAnswersNever(bool never);
// The calls made, in order: "state", "enable <context>", "supported <DUID>",
// "markAsMissing <DUID>" (the token is kept apart, in lastToken).
std::vector<std::string> calls();
std::string lastToken();
// Back to locating on, support NO, no errors, answering; no calls.
void reset();
}  // namespace SKWPTesting
