#pragma once

// A thread-safe cache with a count limit: beyond the limit the least
// recently used entry goes. A limit of 0 means no limit. Under memory
// pressure the whole cache empties. The two switches of discardable content
// and of emptying on entering the background are kept as settings only: no
// entry here is discardable and the process keeps its caches in the
// background.

#include <cstddef>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

template <class K, class V>
class KQCache {
public:
    KQCache() = default;
    explicit KQCache(size_t countLimit) : limit_(countLimit) {}

    size_t countLimit() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return limit_;
    }
    void setCountLimit(size_t limit) {
        std::list<Entry> evicted;
        std::lock_guard<std::mutex> lock(mutex_);
        limit_ = limit;
        evict(evicted);
    }

    bool evictsObjectsWithDiscardedContent() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return evictsDiscarded_;
    }
    void setEvictsObjectsWithDiscardedContent(bool evicts) {
        std::lock_guard<std::mutex> lock(mutex_);
        evictsDiscarded_ = evicts;
    }
    bool evictsObjectsWhenApplicationEntersBackground() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return evictsInBackground_;
    }
    void setEvictsObjectsWhenApplicationEntersBackground(bool evicts) {
        std::lock_guard<std::mutex> lock(mutex_);
        evictsInBackground_ = evicts;
    }
    // What the system's memory-pressure warning does; tests call it directly.
    void purgeForMemoryPressure() { removeAllObjects(); }

    // V{} (nullptr for pointers) when absent; a hit counts as a use.
    V objectForKey(const K& key) {
        auto found = find(key);
        return found ? std::move(*found) : V{};
    }
    std::optional<V> find(const K& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    void setObjectForKey(V value, const K& key) {
        std::list<Entry> evicted;  // destroyed after the lock is released
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = std::move(value);
            order_.splice(order_.begin(), order_, it->second);
        } else {
            order_.emplace_front(key, std::move(value));
            index_.emplace(key, order_.begin());
        }
        evict(evicted);
    }
    void removeObjectForKey(const K& key) {
        std::list<Entry> removed;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return;
        removed.splice(removed.begin(), order_, it->second);
        index_.erase(it);
    }
    void removeAllObjects() {
        std::list<Entry> removed;
        std::lock_guard<std::mutex> lock(mutex_);
        index_.clear();
        removed.swap(order_);
    }
    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return index_.size();
    }
    bool contains(const K& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return index_.count(key) != 0;
    }

private:
    using Entry = std::pair<K, V>;
    void evict(std::list<Entry>& evicted) {
        while (limit_ != 0 && index_.size() > limit_) {
            index_.erase(order_.back().first);
            evicted.splice(evicted.begin(), order_, std::prev(order_.end()));
        }
    }
    mutable std::mutex mutex_;
    size_t limit_ = 0;
    bool evictsDiscarded_ = true;
    bool evictsInBackground_ = true;
    std::list<Entry> order_;  // most recent first
    std::map<K, typename std::list<Entry>::iterator> index_;
};
