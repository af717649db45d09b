/*
 * Reads a salt from the keychain, keeps it once found, and hashes names with it, remembering the
 * latest name and digest. The work on these cached values is done on one serial queue:
 * deviceSalt() expects to be on it already, while stringDigestForName() enters it by itself.
 */
#include "daemons/replysyncd/QCVeskaCryptographer.h"

#include <cstdio>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQKeychain.h"

QCVeskaCryptographer::QCVeskaCryptographer() : dispatchQueue_(KQQueue::serial("com.orvane.Typeweave.crypto")) {}

std::shared_ptr<QCVeskaCryptographer> QCVeskaCryptographer::init() {
    return std::shared_ptr<QCVeskaCryptographer>(new QCVeskaCryptographer());
}

std::shared_ptr<QCVeskaCryptographer> QCVeskaCryptographer::sharedCryptographer() {
    return KQShared<QCVeskaCryptographer>::get([] { return init(); });
}

std::optional<KQData> QCVeskaCryptographer::deviceSalt() {
    KQ_ASSERT_ON_QUEUE(dispatchQueue_);
    if (deviceSalt_) return deviceSalt_;
    KQKeychainGenericPassword query;
    query.label = QCDeviceSaltApplicationLabel;
    query.accessGroup = QCDeviceSaltAccessGroup;
    query.accessibility = KQKeychainAccessibility::WhenUnlocked;
    KQKeychainGenericPassword item;
    // Locked, missing or failed alike: nothing cached, asked again next time.
    if (KQKeychain::copyGenericPassword(query, &item) == KQKeychainStatusSuccess) deviceSalt_ = item.valueData;
    return deviceSalt_;
}

std::optional<std::string> QCVeskaCryptographer::stringDigestForName(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::optional<std::string> result;
    dispatchQueue_->sync([&] {
        // The cache has one entry: asking for "Ann", "Bob" and "Ann" again computes three digests.
        // It stays valid because a salt, once read, is not replaced.
        if (cachedRecipientName_ && *cachedRecipientName_ == name) result = cachedRecipientDigest_;
        if (result) return;
        // Called directly, as this block is already on the queue; another sync() would wait for
        // itself. Without a salt nothing is cached, so the next call tries again.
        auto salt = deviceSalt();
        if (!salt) return;
        std::string digest = QCDigestTextForNameAndSalt(name, *salt);
        setCachedRecipientName(name);
        setCachedRecipientDigest(digest);
        result = std::move(digest);
    });
    return result;
}

std::string QCDigestTextForNameAndSalt(const std::string& name, const KQData& salt) {
    KQData input(name.begin(), name.end());
    input.insert(input.end(), salt.begin(), salt.end());
    const KQData digest = KQCrypto::digest(KQDigestAlgorithm::SHA1, input);
    std::string text;
    // Room for two digits and the closing null: the largest byte, 255, gives "ff".
    char byte[3];
    for (uint8_t b : digest) {
        // The bytes 0x0a 0xff become "aff", so the text of a 20-byte digest has 20 to 40
        // characters.
        std::snprintf(byte, sizeof byte, "%x", b);
        text += byte;
    }
    return text;
}
