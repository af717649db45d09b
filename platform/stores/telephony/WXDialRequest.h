#pragma once

// A request to place a call. Its URL ("kqdial://call?provider=…&…", every
// field as a query item) is what an app opens to start the call; a request
// rebuilt from that URL equals the original. The URL is none exactly when
// the request is not valid: a provider is needed, and a handle whose type
// the provider takes, except for voicemail calls (dial type 2), which need
// no handle.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXHandle.h"

inline constexpr const char WXDialRequestURLScheme[] = "kqdial";

enum class WXDialType : int64_t { Default = 0, Emergency = 1, Voicemail = 2 };
// 0 none, 1 default TTY, 2 direct, 3 relay.
enum class WXDialRequestTTYType : int64_t { None = 0, Default = 1, Direct = 2, Relay = 3 };

class WXDialRequest : public KQObject {
    KQ_CLASS(WXDialRequest, KQObject)

public:
    static std::shared_ptr<WXDialRequest> initWithProvider(WXCallProviderRef provider);
    // None (with a log line) for a URL that is not a well-formed dial request
    // or names an unknown provider.
    static std::shared_ptr<WXDialRequest> initWithURL(const KQURL& url);

    const WXCallProviderRef& provider() const { return provider_; }
    void setProvider(WXCallProviderRef v) { provider_ = std::move(v); }
    const WXHandleRef& handle() const { return handle_; }
    void setHandle(WXHandleRef v) { handle_ = std::move(v); }
    WXDialType dialType() const { return dialType_; }
    void setDialType(WXDialType v) { dialType_ = v; }
    bool isDialAssisted() const { return dialAssisted_; }
    void setDialAssisted(bool v) { dialAssisted_ = v; }
    bool performDialAssist() const { return performDialAssist_; }
    void setPerformDialAssist(bool v) { performDialAssist_ = v; }
    bool performLocalDialAssist() const { return performLocalDialAssist_; }
    void setPerformLocalDialAssist(bool v) { performLocalDialAssist_ = v; }
    const std::optional<KQUUID>& localSenderIdentityUUID() const { return localSenderIdentityUUID_; }
    void setLocalSenderIdentityUUID(std::optional<KQUUID> v) { localSenderIdentityUUID_ = v; }
    const std::optional<KQUUID>& localSenderIdentityAccountUUID() const { return localSenderIdentityAccountUUID_; }
    void setLocalSenderIdentityAccountUUID(std::optional<KQUUID> v) { localSenderIdentityAccountUUID_ = v; }
    // The provider's line with the request's sender identity UUID, if any.
    WXSenderIdentityRef localSenderIdentity() const;
    WXDialRequestTTYType ttyType() const { return ttyType_; }
    void setTtyType(WXDialRequestTTYType v) { ttyType_ = v; }
    bool isVideo() const { return video_; }
    void setVideo(bool v) { video_ = v; }
    // An emergency SOS request (kept in process; not part of the URL).
    bool isSOS() const { return sos_; }
    void setSOS(bool v) { sos_ = v; }
    int64_t originatingUIType() const { return originatingUIType_; }
    void setOriginatingUIType(int64_t v) { originatingUIType_ = v; }
    const std::optional<std::string>& contactIdentifier() const { return contactIdentifier_; }
    void setContactIdentifier(std::optional<std::string> v) { contactIdentifier_ = std::move(v); }

    bool isValid() const;
    std::optional<KQURL> URL() const;

    std::shared_ptr<KQObject> copy() const override;
    std::shared_ptr<WXDialRequest> dialRequestCopy() const;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    WXDialRequest() = default;

private:
    WXCallProviderRef provider_;
    WXHandleRef handle_;
    WXDialType dialType_ = WXDialType::Default;
    bool dialAssisted_ = false, performDialAssist_ = true, performLocalDialAssist_ = true, video_ = false;
    std::optional<KQUUID> localSenderIdentityUUID_, localSenderIdentityAccountUUID_;
    WXDialRequestTTYType ttyType_ = WXDialRequestTTYType::None;
    int64_t originatingUIType_ = 0;
    std::optional<std::string> contactIdentifier_;
    bool sos_ = false;
};
using WXDialRequestRef = std::shared_ptr<WXDialRequest>;
