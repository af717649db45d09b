#pragma once

// The app's facade over the device-finding service and the account: whether
// locating is on, turning it on while a watch is paired, whether a watch may
// be marked as missing, the account password prompt and marking a watch as
// missing. The service and the prompt are found by class name on first use;
// without them locating reads as off and the prompt as refused.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

class UXViewController;

inline constexpr const char ZEBSeekwellErrorDomain[] = "ZEBSeekwellErrorDomain";
enum ZEBSeekwellErrorCode : int64_t {
    ZEBSeekwellErrorCancelled = 0,
    ZEBSeekwellErrorNoAccount = 1,
    ZEBSeekwellErrorNoToken = 2,
    ZEBSeekwellErrorNotProvisioned = 3,
};

class ZEBSeekwellController : public KQObject {
    KQ_CLASS(ZEBSeekwellController, KQObject)

public:
    // How long the synchronous questions wait for the service; after it they answer NO.
    static constexpr double kServiceWaitSeconds = 10;

    static std::shared_ptr<ZEBSeekwellController> init();

    // These wait for the service's answer (at most kServiceWaitSeconds): never
    // call them on the queue the service answers on.
    static bool isDeviceLocatorEnabled();
    static bool allowsMarkAsMissingForDUID(const std::string& duid);
    static bool enabledDeviceLocatorForCompanion();
    // The primary account's account identifier, else its user name; none without an account.
    static std::optional<std::string> usernameForAccount();

    // The token is never logged or kept here.
    using AuthenticationCompletion =
        std::function<void(std::optional<std::string> token, bool cancelled, KQErrorRef error)>;
    void authenticateAccountActionWithMessageButtonTitlePresentingViewControllerCompletion(
        const std::string& message, const std::string& buttonTitle, const std::shared_ptr<UXViewController>& presenter,
        AuthenticationCompletion completion);
    // After the prompt gave a token the completion runs on the main queue.
    void markAsMissingForDUIDMessageStringButtonTitlePresentingViewControllerCompletion(
        const std::string& duid, const std::string& message, const std::string& buttonTitle,
        const std::shared_ptr<UXViewController>& presenter, std::function<void(KQErrorRef error)> completion);

protected:
    ZEBSeekwellController() = default;
};
