#pragma once

// Data the toolkit keeps beside an object rather than in it, keyed by the
// object's address. An entry counts only while its owner still lives, so a
// reused address finds nothing stale. Not thread-safe: main-thread data.

#include <map>
#include <memory>

#include "platform/core/KQObject.h"

namespace kq::detail {

template <typename Value>
struct UXSideTable {
    struct Entry {
        std::weak_ptr<const KQObject> owner;
        Value value;
    };
    std::map<const void*, Entry> entries;
    void set(const KQObject& owner, Value value) {
        std::erase_if(entries, [](const auto& e) { return e.second.owner.expired(); });
        entries[&owner] = Entry{owner.weak_from_this(), std::move(value)};
    }
    const Value* find(const KQObject& owner) const {
        auto it = entries.find(&owner);
        if (it == entries.end() || it->second.owner.lock().get() != &owner) return nullptr;
        return &it->second.value;
    }
};

}  // namespace kq::detail
