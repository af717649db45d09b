#pragma once

// Accessors of the calendar messages: every field gets a getter named as the
// field, set/has, and scalars also setHas. `Cap` is the name as it follows
// "set" and "has" (uUID gives setUUID, hasUUID).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/proto/WPCodable.h"

#define ZAV_PB_SCALAR(Type, name, Cap)               \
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

#define ZAV_PB_OPTIONAL_VALUE(Type, name, Cap)                               \
public:                                                                      \
    const std::optional<Type>& name() const { return _##name; }              \
    void set##Cap(std::optional<Type> v) { _##name = std::move(v); }         \
    bool has##Cap() const { return _##name.has_value(); }                    \
                                                                             \
private:                                                                     \
    std::optional<Type> _##name;                                             \
                                                                             \
public:

#define ZAV_PB_STRING(name, Cap) ZAV_PB_OPTIONAL_VALUE(std::string, name, Cap)
#define ZAV_PB_BYTES(name, Cap) ZAV_PB_OPTIONAL_VALUE(KQData, name, Cap)

#define ZAV_PB_MESSAGE(Type, name, Cap)                                      \
public:                                                                      \
    const std::shared_ptr<Type>& name() const { return _##name; }            \
    void set##Cap(std::shared_ptr<Type> v) { _##name = std::move(v); }       \
    bool has##Cap() const { return _##name != nullptr; }                     \
                                                                             \
private:                                                                     \
    std::shared_ptr<Type> _##name;                                           \
                                                                             \
public:
