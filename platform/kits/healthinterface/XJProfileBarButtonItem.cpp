/*
 * Keeps a process-wide list pairing each navigation controller with one profile button, so asking
 * again for the same controller returns the same item. Controllers are held weakly and items
 * strongly; a tap goes to whichever observer is set at that moment.
 */
#include "platform/kits/healthinterface/XJProfileBarButtonItem.h"

#include <map>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/ui/UXGlyphs.h"

KQ_REGISTER_CLASS(XJProfileBarButtonItem)

namespace {

struct Entry {
    std::weak_ptr<const KQObject> owner;
    std::shared_ptr<XJProfileBarButtonItem> item;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { all.clear(); });
        return true;
    }();
    (void)hooked;
    return all;
}

}  // namespace

std::shared_ptr<XJProfileBarButtonItem> XJProfileBarButtonItem::init() {
    std::shared_ptr<XJProfileBarButtonItem> item(new XJProfileBarButtonItem());
    // The person glyph stands for the profile until a picture of its own is set.
    item->setImage(UXGlyphNamed("PersonInRing"));
    // The item holds this action, so a strong capture would be a cycle that keeps the item alive.
    std::weak_ptr<XJProfileBarButtonItem> weak = item;
    item->setAction([weak](UXBarButtonItem&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto observer = self->profileIconObserver()) observer->profileBarButtonItemTapped(*self);
    });
    return item;
}

std::shared_ptr<XJProfileBarButtonItem> XJCommonProfileBarButtonItem(const UXNavigationController& navigationController) {
    auto& all = entries();
    // Entries of ended controllers are dropped only here, so such a button stays in the list until
    // the next ask.
    std::erase_if(all, [](const Entry& e) { return e.owner.expired(); });
    for (const auto& e : all)
        if (e.owner.lock().get() == &navigationController) return e.item;
    auto item = XJProfileBarButtonItem::init();
    all.push_back({navigationController.shared_from_this(), item});
    return item;
}
