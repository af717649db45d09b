/*
 * Converts optional fields to and from coder values and copies models by archiving them. The
 * encode and decode helpers mirror each other: an empty optional becomes a nil value, and a value
 * of the wrong kind reads back as an empty optional.
 */
#pragma once
// Coding helpers shared by the update models (library-internal).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/archive/KQSecureCoding.h"

namespace qwz::detail {

inline KQValue optionalValue(const std::optional<std::string>& s) { return s ? KQValue(*s) : KQValue(); }
inline KQValue optionalValue(const std::optional<KQData>& d) { return d ? KQValue(*d) : KQValue(); }

inline std::optional<std::string> decodeString(KQCoder& coder, std::string_view key) {
    KQValue v = coder.decodeObjectOfClassForKey(KQValueClasses::string(), key);
    // Covers both an absent key and a value of another kind, so callers cannot tell the two apart.
    if (!v.isString()) return std::nullopt;
    return v.stringValue();
}

inline std::optional<KQData> decodeData(KQCoder& coder, std::string_view key) {
    KQValue v = coder.decodeObjectOfClassForKey(KQValueClasses::data(), key);
    if (!v.isData()) return std::nullopt;
    return v.dataValue();
}

// A copy made by archiving and unarchiving as `T`; nullptr when either fails.
template <class T>
std::shared_ptr<T> archiveCopy(const T& object) {
    // The object must already be owned by a shared_ptr, otherwise shared_from_this throws. The
    // cast drops const only to wrap the pointer for archiving.
    auto self = std::const_pointer_cast<KQObject>(object.shared_from_this());
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(self), true);
    if (!data) return nullptr;
    return KQKeyedUnarchiver::unarchivedObjectOfClass(T::kqClass(), *data).template objectAs<T>();
}

}  // namespace qwz::detail
