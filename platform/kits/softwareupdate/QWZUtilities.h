#pragma once
// Helpers every part of the relay uses: errors of its domain, model objects
// as message values, the active watch, and names for log lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXDevice.h"

// An error of `domain` and `code`; its details hold `description` as the
// localized description when given and `underlying` when given, else nothing.
KQErrorRef QWZCreateErrorWithDescription(std::string domain, int64_t code, const KQErrorRef& underlying,
                                         const std::optional<std::string>& description);

inline KQErrorRef QWZCreateError(std::string domain, int64_t code, const KQErrorRef& underlying) {
    return QWZCreateErrorWithDescription(std::move(domain), code, underlying, std::nullopt);
}
// A null format is the same as none.
template <class... Args>
KQErrorRef QWZCreateError(std::string domain, int64_t code, const KQErrorRef& underlying, const char* format,
                          const Args&... args) {
    std::optional<std::string> description;
    if (format) description = KQFormat(format, args...);
    return QWZCreateErrorWithDescription(std::move(domain), code, underlying, description);
}

// Data of a secure keyed archive with `object` under the root key; the null
// marker for nil (and, logged, for an object that cannot be archived), so
// the endpoint leaves the key out of the message.
KQValue QWZArchivedDataForObject(const KQValue& object);

// The object archived under `key`, decoded allowing `expectedClass` only;
// nil when the key is absent, holds no data (the null marker included), does
// not decode, or decodes as another class.
KQValue QWZUnarchivedObjectForKey(const KQDictionary& message, std::string_view key, const KQClass* expectedClass);
template <class T>
std::shared_ptr<T> QWZUnarchivedObjectForKey(const KQDictionary& message, std::string_view key) {
    return QWZUnarchivedObjectForKey(message, key, T::kqClass()).template objectAs<T>();
}

// The first device, in registry order, whose "is active" property is set.
std::shared_ptr<const VXDevice> QWZActivePairedDevice();

const char* QWZCancelDownloadResultName(int64_t result);
const char* QWZPurgeResultName(int64_t result);
const char* QWZUserInstallRequestTypeName(int64_t type);
const char* QWZManagerStateName(int64_t state);

// `message` as log lines may show it: the passcode and sign-on token values
// and every data value (archived objects) replaced by a placeholder.
KQDictionary QWZRedactedMessage(const KQDictionary& message);
