#include "registry/bluetooth/KWKeychain.h"

#include "platform/security/KQCrypto.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWMigrationKeyConstants.h"
#include "registry/bluetooth/KWResource.h"

KQKeychainGenericPassword KWKeychain::keyAttributesWithName(const std::string& name, const std::string& group) {
    KQKeychainGenericPassword attributes;
    attributes.label = std::string("com.orvane.veskaregistry") + "." + "migration";
    attributes.accessGroup = group;
    attributes.syncViewHint = KWMigrationKeyConstants::kKeychainSyncView;
    attributes.synchronizable = true;
    attributes.accessibility = KQKeychainAccessibility::WhenUnlocked;
    if (!name.empty() && name != KWKeychainLegacyKeyName) attributes.account = name;
    return attributes;
}

void KWKeychain::removeKeyWithName(const std::string& name, const std::string& group) {
    int32_t status = KQKeychain::deleteGenericPasswords(keyAttributesWithName(name, group));
    KQLogDefault(VXLogKWLibrary(), "Removed key %{public}@ in %{public}@: status %d", name, group, status);
}

bool KWKeychain::newKeysWithName(const std::string& name) {
    removeKeyWithName(name, KWKeychainGroupLegacy);
    removeKeyWithName(KWKeychainLegacyKeyName, KWKeychainGroupLegacy);
    removeKeyWithName(name, KWKeychainGroupCurrent);
    auto bytes = KWKey::randomData(32);
    auto record = bytes ? KWKey::keyFromData(*bytes) : nullptr;
    if (!record) {
        KQLogError(VXLogKWLibrary(), "newKeysWithName: could not draw a key");
        return false;
    }
    bool storedRecord = storeKeyWithData(record->data(), name, KWKeychainGroupCurrent);
    bool storedRaw = storeKeyWithData(*bytes, KWKeychainLegacyKeyName, KWKeychainGroupCurrent);
    KQLogDefault(VXLogKWLibrary(), "New key %{public}@ version %x: record %{public}@, raw %{public}@", fingerprint(*bytes),
                 static_cast<uint32_t>(record->keyVersion()), storedRecord ? "stored" : "not stored",
                 storedRaw ? "stored" : "not stored");
    return storedRecord && storedRaw;
}

bool KWKeychain::storeKeyWithData(const KQData& data, const std::string& name, const std::string& group) {
    auto item = keyAttributesWithName(name, group);
    std::string text = KQCrypto::base64Encode(data);
    item.valueData.assign(text.begin(), text.end());
    int32_t status = KQKeychain::addGenericPassword(item);
    if (status != KQKeychainStatusSuccess) {
        KQLogError(VXLogKWLibrary(), "storeKeyWithData: %{public}@ in %{public}@ refused: status %d", name, group, status);
        return false;
    }
    return true;
}

std::optional<KQData> KWKeychain::retrieveKeyWithName(const std::string& name, const std::string& group) {
    KQKeychainGenericPassword item;
    int32_t status = KQKeychain::copyGenericPassword(keyAttributesWithName(name, group), &item);
    if (status != KQKeychainStatusSuccess) {
        if (status != KQKeychainStatusItemNotFound)
            KQLogError(VXLogKWLibrary(), "retrieveKeyWithName: %{public}@ in %{public}@: status %d", name, group, status);
        return std::nullopt;
    }
    auto bytes = KQCrypto::base64Decode(std::string_view(reinterpret_cast<const char*>(item.valueData.data()),
                                                         item.valueData.size()));
    if (!bytes) KQLogError(VXLogKWLibrary(), "retrieveKeyWithName: %{public}@ in %{public}@ is not Base64", name, group);
    return bytes;
}

std::string KWKeychain::fingerprint(const KQData& key) {
    return KQCrypto::base64Encode(KQCrypto::sha256(key)).substr(0, 6);
}
