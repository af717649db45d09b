#pragma once

// The account interface's password prompt before a device-locator action on
// an account: apps find the utility at run time by its class name and call
// it through AKDeviceLocatorConfirmationProtocol. It answers on the main
// queue with whether the user cancelled and the authentication token the
// account service gave (none when it gave none). The prompt itself is
// scripted by the test face (AKDeviceLocatorConfirmationTesting).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ATAccount;
class UXViewController;

inline constexpr const char AKDeviceLocatorConfirmationUtilityClassName[] = "AKDeviceLocatorConfirmationUtility";

class AKDeviceLocatorConfirmationProtocol {
public:
    using Completion = std::function<void(bool cancelled, std::optional<std::string> token)>;
    virtual ~AKDeviceLocatorConfirmationProtocol() = default;
    virtual void showConfirmationForAccountMessageButtonTitlePresentingViewControllerCompletion(
        const std::shared_ptr<ATAccount>& account, const std::string& message, const std::string& buttonTitle,
        const std::shared_ptr<UXViewController>& presenter, Completion completion) = 0;
};

namespace AKDeviceLocatorConfirmationTesting {
// What the next prompts answer (default: not cancelled, token "token").
void setAnswer(bool cancelled, std::optional<std::string> token);
// "<account user name>|<message>|<button title>" of each prompt shown, in order.
std::vector<std::string> prompts();
void reset();
}  // namespace AKDeviceLocatorConfirmationTesting
