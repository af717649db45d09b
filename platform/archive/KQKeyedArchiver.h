#pragma once

// Keyed archives: a binary property-list tree. Each archived object is a
// dictionary naming its class under "$class" beside its encoded keys;
// strings, numbers, data, dates, arrays and string-keyed dictionaries are
// plain plist values, and the null marker, UUIDs, unsigned integers, sets
// and dictionaries with other keys have small tagged forms. Archives are
// trees: an object shared twice is written twice, and nesting is bounded.
//
//   auto data = KQKeyedArchiver::archivedDataWithRootObject(record, &error);
//   KQValue v = KQKeyedUnarchiver::unarchivedObjectOfClass(VXRecord::kqClass(), *data, &error);

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

// The key the convenience calls keep the root object under.
inline constexpr const char* KQKeyedArchiveRootObjectKey = "root";
// Base error domain: a value that cannot be archived.
inline constexpr int64_t KQCoderInvalidValueError = 4866;
// Deeper trees are refused on both sides.
inline constexpr int KQKeyedArchiveMaximumDepth = 128;

namespace kq::detail {
struct ArchiveEncodeState;
struct ArchiveDecodeState;
}  // namespace kq::detail

class KQKeyedArchiver : public KQCoder {
public:
    // Nothing (and KQCoderInvalidValueError) when the tree holds an object
    // that is not archivable or nests too deep.
    static std::optional<KQData> archivedDataWithRootObject(const KQValue& root, KQErrorRef* error = nullptr);
    // Secure coding is always required here; the flag is kept for callers.
    static std::optional<KQData> archivedDataWithRootObjectRequiringSecureCoding(const KQValue& root,
                                                                              bool requiresSecureCoding,
                                                                              KQErrorRef* error = nullptr) {
        (void)requiresSecureCoding;
        return archivedDataWithRootObject(root, error);
    }

    // For writing several top-level keys; finish with encodedData().
    static std::shared_ptr<KQKeyedArchiver> initRequiringSecureCoding(bool requiresSecureCoding = true);

    void encodeObjectForKey(const KQValue& object, std::string_view key) override;
    void encodeBoolForKey(bool value, std::string_view key) override;
    void encodeInt64ForKey(int64_t value, std::string_view key) override;
    void encodeUInt64ForKey(uint64_t value, std::string_view key) override;
    void encodeDoubleForKey(double value, std::string_view key) override;

    void finishEncoding() {}
    // Nothing (and the first failure) when an encode failed.
    std::optional<KQData> encodedData(KQErrorRef* error = nullptr) const;

    KQKeyedArchiver(std::shared_ptr<kq::detail::ArchiveEncodeState> state, int depth);
    ~KQKeyedArchiver() override;

    // The fields written so far, as tree nodes (internal).
    const KQDictionary& _fields() const { return fields_; }

private:
    void put(std::string_view key, KQValue node);

    std::shared_ptr<kq::detail::ArchiveEncodeState> state_;
    int depth_;
    KQDictionary fields_;
};

class KQKeyedUnarchiver : public KQCoder {
public:
    // Nil with an error (KQCoderReadCorruptError, the reason in its
    // description) on malformed data or a class outside `classes`; never raises.
    static KQValue unarchivedObjectOfClasses(const KQClassSet& classes, const KQData& data, KQErrorRef* error = nullptr);
    static KQValue unarchivedObjectOfClass(const KQClass* cls, const KQData& data, KQErrorRef* error = nullptr) {
        return unarchivedObjectOfClasses(KQClassSet{cls}, data, error);
    }
    // The same, raising KQInvalidUnarchiveOperationException instead.
    static KQValue unarchivedObjectOfClassesRaising(const KQClassSet& classes, const KQData& data);

    // For reading several top-level keys. Nil (and an error) when `data` is
    // not an archive at all; later decode calls raise.
    static std::shared_ptr<KQKeyedUnarchiver> initForReadingFromData(const KQData& data, KQErrorRef* error = nullptr);

    // Archives naming `name` decode as the registered secure-coding class
    // `cls` (an older name of a class). Process-wide; the class must be
    // registered first.
    static void setClassForClassName(const KQClass* cls, std::string name);

    bool containsValueForKey(std::string_view key) const override;
    KQValue decodeObjectOfClassesForKey(const KQClassSet& classes, std::string_view key) override;
    bool decodeBoolForKey(std::string_view key) override;
    int64_t decodeInt64ForKey(std::string_view key) override;
    uint64_t decodeUInt64ForKey(std::string_view key) override;
    double decodeDoubleForKey(std::string_view key) override;
    void finishDecoding() {}

    KQKeyedUnarchiver(std::shared_ptr<kq::detail::ArchiveDecodeState> state, KQDictionary fields, int depth);
    ~KQKeyedUnarchiver() override;

private:
    KQValue number(std::string_view key) const;

    std::shared_ptr<kq::detail::ArchiveDecodeState> state_;
    KQDictionary fields_;
    int depth_;
};
