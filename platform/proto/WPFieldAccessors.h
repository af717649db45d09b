#pragma once

// Accessors of message fields with presence. A scalar gets the getter named
// as the field, a setter that also sets presence, has… and setHas… (presence
// only, value untouched); a string, bytes or message field gets the getter,
// the setter and has… (set when non-null, an empty string included). `Cap`
// is the name as it follows "set" and "has". The member is `_name`, for the
// field table.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/proto/WPCodable.h"

#define WP_SCALAR_FIELD(Type, name, Cap)             \
public:                                              \
    Type name() const { return _##name.value; }      \
    void set##Cap(Type v) { _##name.set(v); }        \
    bool has##Cap() const { return _##name.has; }    \
    void setHas##Cap(bool v) { _##name.has = v; }    \
                                                     \
private:                                             \
    WPOptional<Type> _##name;                        \
                                                     \
public:

#define WP_OPTIONAL_FIELD(Type, name, Cap)                                   \
public:                                                                      \
    const std::optional<Type>& name() const { return _##name; }              \
    void set##Cap(std::optional<Type> v) { _##name = std::move(v); }         \
    bool has##Cap() const { return _##name.has_value(); }                    \
                                                                             \
private:                                                                     \
    std::optional<Type> _##name;                                             \
                                                                             \
public:

#define WP_STRING_FIELD(name, Cap) WP_OPTIONAL_FIELD(std::string, name, Cap)
#define WP_BYTES_FIELD(name, Cap) WP_OPTIONAL_FIELD(KQData, name, Cap)

#define WP_MESSAGE_FIELD(Type, name, Cap)                                    \
public:                                                                      \
    const std::shared_ptr<Type>& name() const { return _##name; }            \
    void set##Cap(std::shared_ptr<Type> v) { _##name = std::move(v); }       \
    bool has##Cap() const { return _##name != nullptr; }                     \
                                                                             \
private:                                                                     \
    std::shared_ptr<Type> _##name;                                           \
                                                                             \
public:
