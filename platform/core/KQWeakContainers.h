#pragma once

// Containers that hold their members weakly, by identity. A member that has
// died is never handed out and is dropped at the next change. Not
// thread-safe: guard them like any other member.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

template <class T>
class KQWeakSet {
public:
    void add(const std::shared_ptr<T>& member) {
        prune();
        if (member) members_.insert(member);
    }
    void remove(const std::shared_ptr<T>& member) {
        prune();
        members_.erase(std::weak_ptr<T>(member));
    }
    bool contains(const std::shared_ptr<T>& member) const {
        if (!member) return false;
        auto it = members_.find(std::weak_ptr<T>(member));
        return it != members_.end() && !it->expired();
    }
    void removeAll() { members_.clear(); }
    // Live members only.
    size_t count() const {
        size_t n = 0;
        for (const auto& m : members_) n += m.expired() ? 0 : 1;
        return n;
    }
    std::vector<std::shared_ptr<T>> allObjects() const {
        std::vector<std::shared_ptr<T>> live;
        for (const auto& m : members_)
            if (auto s = m.lock()) live.push_back(std::move(s));
        return live;
    }
    void prune() {
        for (auto it = members_.begin(); it != members_.end();) it = it->expired() ? members_.erase(it) : std::next(it);
    }

private:
    // Ordered by control block, so a dead member's address reused by a new
    // object never aliases it.
    std::set<std::weak_ptr<T>, std::owner_less<std::weak_ptr<T>>> members_;
};

template <class K, class V>
class KQWeakKeyMap {
public:
    void set(const std::shared_ptr<K>& key, V value) {
        prune();
        if (!key) return;
        members_.insert_or_assign(std::weak_ptr<K>(key), std::move(value));
    }
    // A pointer to the value of a live key, or nullptr.
    V* get(const std::shared_ptr<K>& key) {
        if (!key) return nullptr;
        auto it = members_.find(std::weak_ptr<K>(key));
        return it == members_.end() || it->first.expired() ? nullptr : &it->second;
    }
    const V* get(const std::shared_ptr<K>& key) const { return const_cast<KQWeakKeyMap*>(this)->get(key); }
    std::optional<V> valueFor(const std::shared_ptr<K>& key) const {
        if (const V* v = get(key)) return *v;
        return std::nullopt;
    }
    bool contains(const std::shared_ptr<K>& key) const { return get(key) != nullptr; }
    void remove(const std::shared_ptr<K>& key) {
        prune();
        members_.erase(std::weak_ptr<K>(key));
    }
    void removeAll() { members_.clear(); }
    size_t count() const {
        size_t n = 0;
        for (const auto& [k, v] : members_) n += k.expired() ? 0 : 1;
        return n;
    }
    // Live entries, in no particular order.
    void forEach(const std::function<void(const std::shared_ptr<K>&, V&)>& fn) {
        for (auto& [k, v] : members_)
            if (auto s = k.lock()) fn(s, v);
    }
    std::vector<std::shared_ptr<K>> keys() const {
        std::vector<std::shared_ptr<K>> live;
        for (const auto& [k, v] : members_)
            if (auto s = k.lock()) live.push_back(std::move(s));
        return live;
    }
    // Drops the values of dead keys.
    void prune() {
        for (auto it = members_.begin(); it != members_.end();)
            it = it->first.expired() ? members_.erase(it) : std::next(it);
    }

private:
    std::map<std::weak_ptr<K>, V, std::owner_less<std::weak_ptr<K>>> members_;
};

// One weak reference that several threads read and set (a delegate).
template <class T>
class KQGuardedWeak {
public:
    std::shared_ptr<T> lock() const {
        std::lock_guard guard(mutex_);
        return target_.lock();
    }
    void set(std::weak_ptr<T> target) {
        std::lock_guard guard(mutex_);
        target_ = std::move(target);
    }

private:
    mutable std::mutex mutex_;
    std::weak_ptr<T> target_;
};
