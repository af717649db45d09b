#pragma once

// The authentication kit's sign-in on behalf of another device: the phone's
// description for the server, the watch's device record from the data it
// sends, and an authentication controller that presents the kit's sign-in
// over a given page and answers results (a raw password) or an error. The
// kit's interface is the platform's: the test face answers it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class UXViewController;

inline constexpr const char OAAuthenticationErrorDomain[] = "com.orvane.accountkit";
inline constexpr int64_t OAAuthenticationErrorUserCancelled = -7003;
// Results: the verified raw password (a string).
inline constexpr const char OAAuthenticationRawPasswordKey[] = "OAAuthenticationRawPassword";

// The phone as the kit describes it.
class OACurrentDevice {
public:
    static std::optional<std::string> serverFriendlyDescription();
    static std::optional<std::string> uniqueDeviceIdentifier();
};

// Another device as the kit knows it.
class OADeviceRecord : public KQObject {
    KQ_CLASS(OADeviceRecord, KQObject)

public:
    // None for empty or malformed data.
    static std::shared_ptr<OADeviceRecord> deviceWithSerializedData(const KQData& data);
    const std::string& serialNumber() const { return serial_; }

protected:
    OADeviceRecord() = default;

private:
    std::string serial_;
};

enum class OAAuthenticationContextKind { Default, WatchSetup };

struct OAAuthenticationContext {
    OAAuthenticationContextKind kind = OAAuthenticationContextKind::WatchSetup;
    std::weak_ptr<UXViewController> presentingViewController;
    std::string username;
    std::optional<std::string> password;  // never logged
    bool isUsernameEditable = true;
    KQDictionary httpHeaders;
    std::shared_ptr<OADeviceRecord> proxiedDevice;
    bool needsCredentialRecovery = false;
};

class OAAuthenticationController : public KQObject {
    KQ_CLASS(OAAuthenticationController, KQObject)

public:
    using Completion = std::function<void(const KQDictionary& results, const KQErrorRef& error)>;
    static std::shared_ptr<OAAuthenticationController> init();
    // Presents over the context's page; the completion runs once, on another queue.
    void authenticateWithContextCompletion(const OAAuthenticationContext& context, Completion completion);

protected:
    OAAuthenticationController() = default;
};

// Test face.
class OAAuthenticationTesting {
public:
    struct Presented {
        bool hadPresenter = false;
        std::string username;
        bool hadPassword = false;
        bool isUsernameEditable = true;
        bool needsCredentialRecovery = false;
        KQDictionary httpHeaders;
        bool hadProxiedDevice = false;
    };
    static std::vector<Presented> presented();
    // Answers the oldest waiting authentication.
    static bool answerRawPassword(std::optional<std::string> rawPassword);
    static bool answerError(const KQErrorRef& error);
    static size_t pendingCount();
    static void setCurrentDevice(std::optional<std::string> description, std::optional<std::string> duid);
    static void reset();
};
