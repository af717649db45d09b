/*
 * Keeps rotation animations in one table for the whole process, first by layer and then by key,
 * and hands back copies. The three public functions return early for a null layer, take the
 * table's mutex and reach the layer's record through entryFor. A test reset empties the table
 * under the same mutex.
 */
#include "platform/ui/UXRotationAnimation.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Entry {
    std::weak_ptr<UXLayer> layer;
    std::map<std::string, UXRotationAnimation> byKey;
};

struct Table {
    std::mutex mutex;
    std::map<const UXLayer*, Entry> layers;
};

// Made on first use and never freed, so the pointer the reset hook holds stays valid for the whole
// run. The static initialiser also means the hook is registered once.
Table& table() {
    static Table* made = [] {
        auto* t = new Table();
        kq::detail::addTestResetHook([t] {
            std::lock_guard lock(t->mutex);
            t->layers.clear();
        });
        return t;
    }();
    return *made;
}

// The live entry of the layer; a freed layer's entry at a reused address is dropped.
Entry* entryFor(Table& t, const std::shared_ptr<UXLayer>& layer, bool create) {
    auto it = t.layers.find(layer.get());
    if (it != t.layers.end() && it->second.layer.lock() != layer) {
        t.layers.erase(it);
        it = t.layers.end();
    }
    if (it == t.layers.end()) {
        if (!create) return nullptr;
        it = t.layers.emplace(layer.get(), Entry{layer, {}}).first;
    }
    // Points into the map, so it may be used only while the caller still holds the mutex; after
    // that an erase on another thread could free it.
    return &it->second;
}

}  // namespace

void UXAddRotationAnimation(const std::shared_ptr<UXLayer>& layer, const UXRotationAnimation& animation, const std::string& key) {
    if (!layer) return;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    entryFor(t, layer, true)->byKey[key] = animation;
}

std::optional<UXRotationAnimation> UXRotationAnimationForKey(const std::shared_ptr<UXLayer>& layer, const std::string& key) {
    if (!layer) return std::nullopt;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    Entry* entry = entryFor(t, layer, false);
    if (!entry) return std::nullopt;
    auto found = entry->byKey.find(key);
    if (found == entry->byKey.end()) return std::nullopt;
    return found->second;
}

void UXRemoveRotationAnimation(const std::shared_ptr<UXLayer>& layer, const std::string& key) {
    if (!layer) return;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (Entry* entry = entryFor(t, layer, false)) entry->byKey.erase(key);
}
