/*
 * Encodes and decodes property lists through the codec and adds file reading and writing through
 * the default file manager. Failure shows in the return value, nil, nullopt or false, with the
 * reason in the optional error.
 */
#include "platform/plist/KQPlist.h"

std::optional<KQData> KQPlist::dataFromValue(const KQValue& value, KQPlistFormat format, KQErrorRef* error) {
    return kq::detail::encodePlist(value, format == KQPlistFormat::Binary, error);
}

KQValue KQPlist::valueFromData(const KQData& data, KQErrorRef* error, KQPlistFormat* detected) {
    bool binary = false;
    KQValue value = kq::detail::decodePlist(data, error, &binary);
    // On failure detected keeps whatever the caller had in it.
    if (detected && !value.isNil()) *detected = binary ? KQPlistFormat::Binary : KQPlistFormat::XML;
    return value;
}

KQValue KQPlist::read(const std::string& path, KQErrorRef* error, KQPlistFormat* detected) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(path, error);
    if (!data) return {};
    // A local error keeps the reason at hand even when it has to be rebuilt with the path added.
    KQErrorRef decodeError;
    KQValue value = valueFromData(*data, &decodeError, detected);
    if (value.isNil() && error) {
        // Keep which file was unreadable next to the reason.
        KQDictionary info = decodeError->userInfo();
        info.set(KQFilePathErrorKey, path);
        *error = KQError::make(decodeError->domain(), decodeError->code(), info);
    }
    return value;
}

bool KQPlist::write(const KQValue& value, const std::string& path, KQPlistFormat format,
                    std::optional<KQFileProtection> protection, KQErrorRef* error) {
    // Encoding comes first, so a value that can't be encoded never touches the existing file.
    auto data = dataFromValue(value, format, error);
    if (!data) return false;
    uint32_t options = KQDataWritingAtomic;
    if (protection) options |= KQDataWritingOptionForProtection(*protection);
    return KQFileManager::defaultManager()->writeData(*data, path, options, error);
}
