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
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/proto/WPCodable.h"

// The presence accessors and the member of a scalar (after its getter).
#define WP_SCALAR_PRESENCE_(Type, name, Cap)         \
    void set##Cap(Type v) { _##name.set(v); }        \
    bool has##Cap() const { return _##name.has; }    \
    void setHas##Cap(bool v) { _##name.has = v; }    \
                                                     \
private:                                             \
    WPOptional<Type> _##name;                        \
                                                     \
public:

#define WP_SCALAR_FIELD(Type, name, Cap)             \
public:                                              \
    Type name() const { return _##name.value; }      \
    WP_SCALAR_PRESENCE_(Type, name, Cap)

// A scalar whose getter gives `unset` while absent (the stored value is still
// what equality, hashing and writing see).
#define WP_SCALAR_FIELD_WITH_UNSET(Type, name, Cap, unset)                   \
public:                                                                      \
    Type name() const { return _##name.has ? _##name.value : Type(unset); }  \
    WP_SCALAR_PRESENCE_(Type, name, Cap)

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

// A repeated field whose list exists only once made: `add…` makes it,
// `clear…` empties it and keeps it, a setter replaces it. An emptied list is
// not the same as no list (equality, hash, dictionary with
// WPFieldListShownWhenEmpty), though both write the same bytes. `item` names
// the element operations (`add<Item>`, `<item>AtIndex`).
#define WP_LIST_FIELD(Elem, list, ListCap, item, ItemCap)                                       \
public:                                                                                       \
    const std::vector<Elem>& list() const {                                                   \
        static const std::vector<Elem> none;                                                  \
        return _##list ? *_##list : none;                                                     \
    }                                                                                         \
    void set##ListCap(std::vector<Elem> v) { _##list = std::move(v); }                        \
    void clear##ListCap() {                                                                   \
        if (_##list) _##list->clear();                                                        \
    }                                                                                         \
    void add##ItemCap(Elem v) {                                                               \
        if (!_##list) _##list.emplace();                                                      \
        _##list->push_back(std::move(v));                                                     \
    }                                                                                         \
    size_t list##Count() const { return _##list ? _##list->size() : 0; }                      \
    const Elem& item##AtIndex(size_t index) const {                                           \
        KQ_ASSERT(index < list##Count());                                                     \
        return (*_##list)[index];                                                             \
    }                                                                                         \
    bool has##ListCap##List() const { return _##list.has_value(); }                           \
                                                                                              \
private:                                                                                      \
    std::optional<std::vector<Elem>> _##list;                                                 \
                                                                                              \
public:

// The element class of a list of messages, and of a list of strings.
#define WP_LIST_MESSAGE_TYPE(Elem, item) \
    static const KQClass* item##Type() { return Elem::kqClass(); }
#define WP_LIST_STRING_TYPE(item) \
    static KQValueKind item##Type() { return KQValueKind::String; }
