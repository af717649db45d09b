#pragma once

// The format language of the system's texts: printf conversions with flags,
// width, precision and length modifiers, "%@" (description of a value or
// object), positional arguments ("%2$@"), and annotations such as
// "%{public}@", "%{private}s", "%{BOOL}d", which plain formatting strips.
//
// Arguments are type-checked KQFormatArgs, so a conversion that does not
// match its argument renders the argument as well as it can and never reads
// memory it was not given. "%n" writes nothing.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQFormatArg {
public:
    enum class Type : uint8_t { Int, UInt, Bool, Double, CString, String, Value, Object, Pointer };

    template <class B>
        requires std::same_as<B, bool>
    KQFormatArg(B b) : type_(Type::Bool), width_(1) {
        u_ = b ? 1 : 0;
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    KQFormatArg(T n) : width_(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            type_ = Type::Int;
            i_ = static_cast<int64_t>(n);
        } else {
            type_ = Type::UInt;
            u_ = static_cast<uint64_t>(n);
        }
    }
    template <class E>
        requires std::is_enum_v<E>
    KQFormatArg(E e) : KQFormatArg(static_cast<std::underlying_type_t<E>>(e)) {}
    KQFormatArg(double d) : type_(Type::Double), width_(8) { d_ = d; }
    KQFormatArg(float f) : type_(Type::Double), width_(8) { d_ = f; }
    KQFormatArg(long double d) : type_(Type::Double), width_(8) { d_ = static_cast<double>(d); }
    KQFormatArg(const char* s) : type_(Type::CString), width_(8) { cstr_ = s; }
    KQFormatArg(const std::string& s) : type_(Type::String), width_(8) { str_ = s; }
    KQFormatArg(std::string_view s) : type_(Type::String), width_(8) { str_ = s; }
    KQFormatArg(const KQValue& v) : type_(Type::Value), width_(8) { value_ = &v; }
    // Collections, dates, UUIDs and data print as values.
    KQFormatArg(const KQArray& v) : type_(Type::Value), width_(8), owned_(v) { value_ = &owned_; }
    KQFormatArg(const KQDictionary& v) : type_(Type::Value), width_(8), owned_(v) { value_ = &owned_; }
    KQFormatArg(const KQSet& v) : type_(Type::Value), width_(8), owned_(v) { value_ = &owned_; }
    KQFormatArg(const KQDate& v) : type_(Type::Value), width_(8), owned_(v) { value_ = &owned_; }
    KQFormatArg(const KQUUID& v) : type_(Type::Value), width_(8), owned_(v) { value_ = &owned_; }
    KQFormatArg(const KQData& v) : type_(Type::Value), width_(8), owned_(v) { value_ = &owned_; }
    // Other value types with a description() (URLs and the like) print it.
    template <class T>
        requires(!std::is_base_of_v<KQObject, T> && requires(const T& t) {
            { t.description() } -> std::convertible_to<std::string>;
        })
    KQFormatArg(const T& v) : type_(Type::String), width_(8), text_(v.description()) {
        str_ = text_;
    }
    KQFormatArg(const KQObject& o) : type_(Type::Object), width_(8) { object_ = &o; }
    KQFormatArg(std::nullptr_t) : type_(Type::Object), width_(8) { object_ = nullptr; }
    template <class T>
    KQFormatArg(const std::shared_ptr<T>& p) : width_(8) {
        if constexpr (std::is_base_of_v<KQObject, T>) {
            type_ = Type::Object;
            object_ = p.get();
        } else {
            type_ = Type::Pointer;
            ptr_ = static_cast<const void*>(p.get());
        }
    }
    template <class T>
    KQFormatArg(const std::weak_ptr<T>& w) : width_(8) {
        auto strong = w.lock();
        keep_ = strong;  // alive while formatting
        if constexpr (std::is_base_of_v<KQObject, T>) {
            type_ = Type::Object;
            object_ = strong.get();
        } else {
            type_ = Type::Pointer;
            ptr_ = static_cast<const void*>(strong.get());
        }
    }
    template <class T>
        requires(!std::same_as<std::remove_cv_t<T>, char>)
    KQFormatArg(T* p) : width_(8) {
        if constexpr (std::is_base_of_v<KQObject, std::remove_cv_t<T>>) {
            // A raw object pointer still prints as an object for "%@" and as
            // an address for "%p".
            type_ = Type::Object;
            object_ = p;
        } else {
            type_ = Type::Pointer;
            ptr_ = static_cast<const void*>(p);
        }
    }

    KQFormatArg(const KQFormatArg& other) { *this = other; }
    KQFormatArg& operator=(const KQFormatArg& other);

    Type type() const { return type_; }
    size_t byteSize() const { return width_; }
    int64_t intValue() const { return i_; }
    uint64_t uintValue() const { return u_; }
    double doubleValue() const { return d_; }
    const char* cString() const { return cstr_; }
    std::string_view string() const { return str_; }
    const KQValue* value() const { return value_; }
    const KQObject* object() const { return object_; }
    const void* pointer() const { return ptr_; }

private:
    Type type_ = Type::Int;
    uint8_t width_ = 8;  // bytes of the original integer
    union {
        int64_t i_;
        uint64_t u_ = 0;
        double d_;
        const char* cstr_;
        const KQValue* value_;
        const KQObject* object_;
        const void* ptr_;
    };
    std::string_view str_;
    KQValue owned_;
    std::string text_;
    std::shared_ptr<const void> keep_;
};

// Both renderings of one format: `text` has every argument; `publicText` has
// string and object arguments without {public} (and any {private} one)
// replaced by "<private>".
struct KQFormatResult {
    std::string text;
    std::string publicText;
};

namespace kq::detail {
std::string formatArgs(std::string_view format, std::span<const KQFormatArg> args);
KQFormatResult formatArgsWithPrivacy(std::string_view format, std::span<const KQFormatArg> args);
// The privacy-redacted rendering only, or the full one when showPrivate.
std::string formatArgsRedacted(std::string_view format, std::span<const KQFormatArg> args, bool showPrivate);
}  // namespace kq::detail

template <class... Args>
std::string KQFormat(std::string_view format, const Args&... args) {
    const std::array<KQFormatArg, sizeof...(Args)> list{KQFormatArg(args)...};
    return kq::detail::formatArgs(format, list);
}

template <class... Args>
std::string KQFormatWithPrivacy(bool showPrivate, std::string_view format, const Args&... args) {
    const std::array<KQFormatArg, sizeof...(Args)> list{KQFormatArg(args)...};
    return kq::detail::formatArgsRedacted(format, list, showPrivate);
}

template <class... Args>
KQFormatResult KQFormatBoth(std::string_view format, const Args&... args) {
    const std::array<KQFormatArg, sizeof...(Args)> list{KQFormatArg(args)...};
    return kq::detail::formatArgsWithPrivacy(format, list);
}
