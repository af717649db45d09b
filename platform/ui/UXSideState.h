#pragma once

// State a toolkit object carries without a field of its own, keyed by the
// object's ownership so a freed object's entry can never answer for a new
// one at the same address. Main thread only.

#include <map>
#include <memory>

#include "platform/core/KQObject.h"

template <class T>
class UXSideState {
public:
    // The object's entry, made on first use.
    T& of(const KQObject& object) {
        purge();
        return entries_[object.weak_from_this()];
    }
    const T* find(const KQObject& object) {
        purge();
        auto it = entries_.find(object.weak_from_this());
        return it == entries_.end() ? nullptr : &it->second;
    }

private:
    void purge() {
        for (auto it = entries_.begin(); it != entries_.end();) it = it->first.expired() ? entries_.erase(it) : std::next(it);
    }
    std::map<std::weak_ptr<const KQObject>, T, std::owner_less<>> entries_;
};
