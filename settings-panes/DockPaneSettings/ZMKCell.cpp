/*
 * Gets a row's icon without making the table wait: a memory hit is returned at once, otherwise a
 * request is started and null is returned. The reply fills the shared cache, then sets the icon on
 * the main queue. The progress flag is shared between the caller and the reply's queue, so it is
 * read and written under the mutex.
 */
#include "ZMKCell.h"

#include "ZMKIconCache.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZMKCell)

namespace {

constexpr double kIconTimeout = 60;

std::string lazyIconID(const XTSpecifierRef& row) {
    return row ? row->propertyForKey(XTLazyIconAppID).stringValue() : std::string();
}

}  // namespace

std::shared_ptr<ZMKCell> ZMKCell::init() { return std::shared_ptr<ZMKCell>(new ZMKCell()); }

bool ZMKCell::requestInProgress() const {
    std::lock_guard lock(mutex_);
    return requestInProgress_;
}

void ZMKCell::setRequestInProgress(bool inProgress) {
    std::lock_guard lock(mutex_);
    requestInProgress_ = inProgress;
}

UXImageRef ZMKCell::getLazyIcon() {
    std::string appID = lazyIconID(specifier());
    if (appID.empty()) return nullptr;
    if (auto icon = ZMKIconCache::sharedIconCache()->iconForNameFallBackToPersistentStoreIfNecessary(appID, false))
        return icon;
    {
        // Test and set happen under one lock, so two callers cannot both start a request. The lock
        // ends before the request, because the reply takes it again to clear the flag.
        std::lock_guard lock(mutex_);
        if (requestInProgress_) return nullptr;
        requestInProgress_ = true;
    }
    std::weak_ptr<ZMKCell> weak = std::static_pointer_cast<ZMKCell>(shared_from_this());
    VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantQueueBlockTimeout(
        appID, VeskaIconVariantForScale(UXScreen::mainScreen()->scale()), KQQueue::global(KQQoS::Default),
        [weak, appID](UXImageRef icon) {
            if (icon) {
                // Cached before the cell is looked at, so the icon is kept even when the cell is
                // gone.
                ZMKIconCache::sharedIconCache()->setIconForName(icon, appID);
                KQQueue::main()->async([weak, icon] {
                    if (auto cell = weak.lock()) cell->setIcon(icon);
                });
            }
            // Cleared after a failed request too; otherwise this cell could not ask again.
            if (auto cell = weak.lock()) cell->setRequestInProgress(false);
        },
        kIconTimeout);
    return nullptr;
}

UXImageRef ZMKCell::lazyIconPlaceholder() {
    std::string appID = lazyIconID(specifier());
    if (!appID.empty())
        if (auto icon = ZMKIconCache::sharedIconCache()->iconForNameFallBackToPersistentStoreIfNecessary(appID, true))
            return icon;
    return blankIcon();
}

ZMKAppRef ZMKSpecifierApp(const XTSpecifier& row) { return row.propertyForKey("ZMKApp").objectAs<ZMKApp>(); }

void ZMKSpecifierSetApp(XTSpecifier& row, const ZMKAppRef& app) { row.setPropertyForKey(KQValue(app), "ZMKApp"); }
