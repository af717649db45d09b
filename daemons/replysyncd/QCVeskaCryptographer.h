#pragma once

// The phone's per-device salt of its text-input service, read (never made or
// changed) from the keychain item of application label "deviceSalt" in the
// access group "com.orvane.Typeweave", readable only while the phone is
// unlocked; and the salted digest of a name that the watch computes alike.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char QCDeviceSaltApplicationLabel[] = "deviceSalt";
inline constexpr const char QCDeviceSaltAccessGroup[] = "com.orvane.Typeweave";

class QCVeskaCryptographer {
public:
    static std::shared_ptr<QCVeskaCryptographer> sharedCryptographer();
    static std::shared_ptr<QCVeskaCryptographer> init();

    // On `dispatchQueue` only (asserted). The cached salt, else one keychain
    // read whose result is cached; a missing salt is read again next time.
    std::optional<KQData> deviceSalt();
    // The digest text of the name and the salt; none for an empty name or
    // without a salt. Never on `dispatchQueue`.
    std::optional<std::string> stringDigestForName(const std::string& name);
    const KQQueueRef& dispatchQueue() const { return dispatchQueue_; }

    const std::optional<std::string>& cachedRecipientName() const { return cachedRecipientName_; }
    void setCachedRecipientName(std::optional<std::string> v) { cachedRecipientName_ = std::move(v); }
    const std::optional<std::string>& cachedRecipientDigest() const { return cachedRecipientDigest_; }
    void setCachedRecipientDigest(std::optional<std::string> v) { cachedRecipientDigest_ = std::move(v); }

private:
    QCVeskaCryptographer();

    std::optional<KQData> deviceSalt_;
    KQQueueRef dispatchQueue_;
    std::optional<std::string> cachedRecipientName_;
    std::optional<std::string> cachedRecipientDigest_;
};

// SHA-1 of the name's UTF-8 bytes and then the salt's, each digest byte as
// un-padded lower-case hexadecimal ("%x": 0x0a is "a"), as the watch writes it.
std::string QCDigestTextForNameAndSalt(const std::string& name, const KQData& salt);
