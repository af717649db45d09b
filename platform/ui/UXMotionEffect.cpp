/*
 * Builds motion effects and keeps each view's list in a table outside the view, keyed by the
 * view's address. Every look-up first sweeps out entries whose view has died, so a new view at a
 * reused address does not inherit old effects. Adding creates an entry; reading and removing do
 * not. The table has no lock, so calls must not overlap across threads.
 */
#include "platform/ui/UXMotionEffect.h"

#include <algorithm>
#include <map>

#include "platform/core/KQShared.h"
#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(UXMotionEffect)
KQ_REGISTER_CLASS(UXInterpolatingMotionEffect)
KQ_REGISTER_CLASS(UXMotionEffectGroup)

namespace {

// Kept beside the views rather than in them; an entry whose view is gone is stale.
struct Entry {
    std::weak_ptr<const KQObject> view;
    std::vector<std::shared_ptr<UXMotionEffect>> effects;
};

std::map<const UXView*, Entry>& table() {
    static std::map<const UXView*, Entry> entries;
    // The static initialiser registers the reset hook once, however often table() is called.
    static const bool registered = [] {
        kq::detail::addTestResetHook([] { table().clear(); });
        return true;
    }();
    (void)registered;
    return entries;
}

Entry* entryOf(const UXView& view, bool create) {
    auto& entries = table();
    for (auto it = entries.begin(); it != entries.end();) it = it->second.view.expired() ? entries.erase(it) : std::next(it);
    auto found = entries.find(&view);
    if (found != entries.end()) return &found->second;
    if (!create) return nullptr;
    Entry& made = entries[&view];
    made.view = view.shared_from_this();
    // std::map keeps an element's address through later insertions, so this pointer holds until
    // the entry is erased.
    return &made;
}

}  // namespace

std::shared_ptr<UXInterpolatingMotionEffect> UXInterpolatingMotionEffect::initWithKeyPathType(
    std::string keyPath, UXInterpolatingMotionEffectType type) {
    auto made = std::shared_ptr<UXInterpolatingMotionEffect>(new UXInterpolatingMotionEffect());
    made->keyPath_ = std::move(keyPath);
    made->type_ = type;
    return made;
}

std::shared_ptr<UXMotionEffectGroup> UXMotionEffectGroup::init() {
    return std::shared_ptr<UXMotionEffectGroup>(new UXMotionEffectGroup());
}

void UXViewAddMotionEffect(UXView& view, std::shared_ptr<UXMotionEffect> effect) {
    if (!effect) return;
    entryOf(view, true)->effects.push_back(std::move(effect));
}

void UXViewRemoveMotionEffect(UXView& view, const UXMotionEffect* effect) {
    if (Entry* entry = entryOf(view, false))
        std::erase_if(entry->effects, [effect](const auto& held) { return held.get() == effect; });
}

std::vector<std::shared_ptr<UXMotionEffect>> UXViewMotionEffects(const UXView& view) {
    Entry* entry = entryOf(view, false);
    // A copy, so the caller can add or remove effects while walking it.
    return entry ? entry->effects : std::vector<std::shared_ptr<UXMotionEffect>>{};
}
