#pragma once

// Call providers and their lines. The service keeps three providers:
// telephony (the cellular lines), video calling (audio and video over data)
// and one third-party calling app; the test face replaces them.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXHandle.h"

inline constexpr const char WXCallProviderThirdPartyIdentifier[] = "com.orvane.callprovider.dialtalk";

// What a user activity names as its calling service.
enum class WXCallService : int64_t { Unknown = 0, Telephony = 1, OcutelVideo = 2, OcutelAudio = 3 };

// One line (SIM) of the telephony provider.
class WXSenderIdentity : public KQObject {
    KQ_CLASS(WXSenderIdentity, KQObject)

public:
    static std::shared_ptr<WXSenderIdentity> initWithUUIDAccountUUID(KQUUID uuid, KQUUID accountUUID);

    const KQUUID& UUID() const { return uuid_; }
    const KQUUID& accountUUID() const { return accountUUID_; }
    const std::string& localizedName() const { return localizedName_; }
    void setLocalizedName(std::string v) { localizedName_ = std::move(v); }
    const std::string& localizedShortName() const { return localizedShortName_; }
    void setLocalizedShortName(std::string v) { localizedShortName_ = std::move(v); }
    const std::string& ISOCountryCode() const { return isoCountryCode_; }
    void setISOCountryCode(std::string v) { isoCountryCode_ = std::move(v); }
    // The line's own number, when known.
    const WXHandleRef& handle() const { return handle_; }
    void setHandle(WXHandleRef v) { handle_ = std::move(v); }
    // Digit strings that are emergency numbers on this line.
    const std::set<std::string>& emergencyNumbers() const { return emergencyNumbers_; }
    void setEmergencyNumbers(std::set<std::string> v) { emergencyNumbers_ = std::move(v); }
    bool canAttemptEmergencyCallsWithoutCellularConnection() const { return emergencyWithoutCellular_; }
    void setCanAttemptEmergencyCallsWithoutCellularConnection(bool v) { emergencyWithoutCellular_ = v; }
    bool canAttemptTelephonyCallsWithoutCellularConnection() const { return telephonyWithoutCellular_; }
    void setCanAttemptTelephonyCallsWithoutCellularConnection(bool v) { telephonyWithoutCellular_ = v; }

    std::string description() const override;

protected:
    WXSenderIdentity() = default;

private:
    KQUUID uuid_, accountUUID_;
    std::string localizedName_, localizedShortName_, isoCountryCode_;
    WXHandleRef handle_;
    std::set<std::string> emergencyNumbers_;
    bool emergencyWithoutCellular_ = false, telephonyWithoutCellular_ = false;
};
using WXSenderIdentityRef = std::shared_ptr<WXSenderIdentity>;

class WXCallProvider : public KQObject {
    KQ_CLASS(WXCallProvider, KQObject)

public:
    static std::shared_ptr<WXCallProvider> initWithIdentifier(std::string identifier);

    const std::string& identifier() const { return identifier_; }
    const std::string& localizedName() const { return localizedName_; }
    void setLocalizedName(std::string v) { localizedName_ = std::move(v); }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    void setBundleIdentifier(std::string v) { bundleIdentifier_ = std::move(v); }
    bool isTelephonyProvider() const { return identifier_ == kQYServiceProviderTelephony; }
    bool isOcutelProvider() const { return identifier_ == kQYServiceProviderOcutel; }
    bool isCuplinkProvider() const { return identifier_ == kQYServiceProviderCuplink; }
    // The system's own calling services, as opposed to a third-party app's.
    bool isSystemProvider() const { return isTelephonyProvider() || isOcutelProvider(); }
    // A third-party provider's app bundle, as a file URL; none for the system's.
    const std::optional<std::string>& bundleURL() const { return bundleURL_; }
    void setBundleURL(std::optional<std::string> v) { bundleURL_ = std::move(v); }
    bool supportsVideo() const { return supportsVideo_; }
    void setSupportsVideo(bool v) { supportsVideo_ = v; }
    const std::set<WXHandleType>& supportedHandleTypes() const { return supportedHandleTypes_; }
    void setSupportedHandleTypes(std::set<WXHandleType> v) { supportedHandleTypes_ = std::move(v); }
    bool supportsHandleType(WXHandleType type) const { return supportedHandleTypes_.count(type) > 0; }
    // Lines in priority order (telephony only).
    const std::vector<WXSenderIdentityRef>& prioritizedSenderIdentities() const { return senderIdentities_; }
    void setPrioritizedSenderIdentities(std::vector<WXSenderIdentityRef> v) { senderIdentities_ = std::move(v); }
    WXSenderIdentityRef senderIdentityForAccountUUID(const KQUUID& accountUUID) const;
    WXSenderIdentityRef senderIdentityForUUID(const KQUUID& uuid) const;

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    WXCallProvider() = default;

private:
    std::string identifier_, localizedName_, bundleIdentifier_;
    std::optional<std::string> bundleURL_;
    bool supportsVideo_ = false;
    std::set<WXHandleType> supportedHandleTypes_;
    std::vector<WXSenderIdentityRef> senderIdentities_;
};
using WXCallProviderRef = std::shared_ptr<WXCallProvider>;

class WXCallProviderManager;
class WXDialRequest;

class WXCallProviderManagerDelegate {
public:
    virtual ~WXCallProviderManagerDelegate() = default;
    virtual void providersChangedForProviderManager(WXCallProviderManager& manager) = 0;
};

class WXCallProviderManager : public KQObject {
    KQ_CLASS(WXCallProviderManager, KQObject)

public:
    static std::shared_ptr<WXCallProviderManager> init();
    ~WXCallProviderManager() override;

    std::vector<WXCallProviderRef> providers() const;
    WXCallProviderRef telephonyProvider() const;
    WXCallProviderRef ocutelProvider() const;
    WXCallProviderRef providerWithIdentifier(const std::string& identifier) const;
    // The provider of a calling service; `video` tells whether the service is a video one.
    WXCallProviderRef providerWithServiceVideo(WXCallService service, bool* video) const;
    // By the call's service provider identifier.
    WXCallProviderRef providerForRecentCall(const QYRecentCall& call) const;

    // Held weakly; told on `queue` (the main queue when none).
    void addDelegateQueue(const std::shared_ptr<WXCallProviderManagerDelegate>& delegate, KQQueueRef queue);
    void removeDelegate(const std::shared_ptr<WXCallProviderManagerDelegate>& delegate);

    // Places the call the request describes (journalled); the completion
    // runs on the main queue with the error, or none.
    void launchAppForDialRequestCompletion(const std::shared_ptr<WXDialRequest>& request,
                                           std::function<void(KQErrorRef)> completion);

    struct Impl;

protected:
    WXCallProviderManager() = default;

private:
    std::shared_ptr<Impl> impl_;
};
using WXCallProviderManagerRef = std::shared_ptr<WXCallProviderManager>;

// The per-line calling capabilities (the general ones are in the device
// module's WXCallCapabilities).
namespace WXCallCapabilities {
// The telephony provider's line with that UUID, which answers the two
// without-cellular questions; none for an unknown line.
WXSenderIdentityRef senderIdentityCapabilitiesWithUUID(const KQUUID& uuid);
bool canAttemptEmergencyCallsWithoutCellularConnectionWithUUID(const KQUUID& uuid);
}  // namespace WXCallCapabilities

// Questions about lines that do not need a provider.
class WXSenderIdentityClient : public KQObject {
    KQ_CLASS(WXSenderIdentityClient, KQObject)

public:
    static std::shared_ptr<WXSenderIdentityClient> init();
    bool isEmergencyNumberForDigitsSenderIdentityUUID(const std::string& digits, const KQUUID& uuid) const;

protected:
    WXSenderIdentityClient() = default;
};
