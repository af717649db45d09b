/*
 * Builds a settings list with one switch per watch app and keeps the list of apps that are
 * switched off. Making the pane reads that list once from the preference domain, subscribes to two
 * notifications and asks the registry for the apps. The answer comes back on the main queue, is
 * sorted and triggers a rebuild of the rows. A flipped switch goes through the row's writer to the
 * setter, which changes the list in memory, stores it and asks for a sync. Icons are fetched by
 * the row off the pane and shared through the pane's cache, so rows and callbacks hold the pane
 * weakly.
 */
#include "companion/settings/refresh/ZEBBackgroundAppRefreshController.h"

#include <algorithm>

#include "companion/shell/ZEBLog.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/notify/KQKelpra.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXScreen.h"

// Rows name their getter and setter by selector string, so the strings registered here must match
// those given to KQSelector in specifiers() exactly, colons included.
KQ_REGISTER_CLASS(ZEBBackgroundAppRefreshController)
KQ_REGISTER_CLASS(ZEBBackgroundAppRefreshRow)
KQ_REGISTER_METHOD(ZEBBackgroundAppRefreshController, "backgroundAppRefreshState:",
                   [](ZEBBackgroundAppRefreshController& self, const KQArray& args) {
                       return self.backgroundAppRefreshState(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBBackgroundAppRefreshController, "setBackgroundAppRefreshState:specifier:",
                   [](ZEBBackgroundAppRefreshController& self, const KQArray& args) {
                       self.setBackgroundAppRefreshStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })

namespace {

// Used twice: as the time-out handed to the icon service and as the base of the row's own wait,
// 0.1 + 1 = 1.1.
constexpr double kIconRequestTimeout = 0.1;

// Falls back from the localized name to the bundle name and then to an empty string, so sorting
// and row building always have a title to work with.
std::string titleOf(const QIWApplicationRef& app) {
    if (auto name = app->localizedDisplayName()) return *name;
    return app->bundleName().value_or(std::string());
}

// A null row gives a null app, so callers test only the result.
QIWApplicationRef appOf(const XTSpecifierRef& row) {
    return row ? row->propertyForKey(ZEBQIWApplicationKey).objectAs<QIWApplication>() : nullptr;
}

}  // namespace

// Setup needs shared_from_this(), which works only once a shared_ptr owns the pane. That is why it
// lives in _initPane() and not in the constructor.
std::shared_ptr<ZEBBackgroundAppRefreshController> ZEBBackgroundAppRefreshController::init() {
    auto pane = std::shared_ptr<ZEBBackgroundAppRefreshController>(new ZEBBackgroundAppRefreshController());
    pane->_initPane();
    return pane;
}

void ZEBBackgroundAppRefreshController::_initPane() {
    auto pane = std::static_pointer_cast<ZEBBackgroundAppRefreshController>(shared_from_this());
    pane->_initListController();
    pane->syncManager_ = QEJManager::init();
    if (auto accessor = pane->backgroundAppRefreshDomainAccessor()) {
        accessor->synchronize();
        // Entries that are not strings are dropped here, so the next write of the array no longer
        // holds them.
        for (const auto& id : accessor->objectForKey(ZEBDisabledBackgroundAppUpdateBundleIDsKey).arrayValue())
            if (id.isString()) pane->disabledAppList_.push_back(id.stringValue());
    }
    std::weak_ptr<ZEBBackgroundAppRefreshController> weak = pane;
    // Both notifications lead to the same refresh: it fetches the apps again, and the rebuild of
    // the rows rereads the global switch. The handlers hold the pane weakly, so a registration
    // does not keep it alive.
    for (const char* name : {QIWApplicationsChangedNotification, ZEBBackgroundAppRefreshStateChangedNotification})
        pane->tokens_.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [weak](int) {
            if (auto self = weak.lock()) self->refreshAppList();
        }));
    // The workspace must exist before refreshAppList(), which calls it without a null check.
    pane->applicationWorkspace_ = QIWApplicationWorkspace::init();
    pane->refreshAppList();
}

ZEBBackgroundAppRefreshController::~ZEBBackgroundAppRefreshController() {
    // Registrations outlive the pane unless cancelled. A token that marks a failed registration is
    // skipped.
    for (int token : tokens_)
        if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(token);
}

// Opened on first use and then kept. A null result is not remembered as final: the next call tries
// again, and callers have to test for null.
const std::shared_ptr<QEJDomainAccessor>& ZEBBackgroundAppRefreshController::backgroundAppRefreshDomainAccessor() {
    if (!accessor_) accessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(ZEBLoopraDomain);
    return accessor_;
}

// Can run many times, as each notification starts a new request. The pane stays usable meanwhile,
// because the old list is replaced only when an answer arrives.
void ZEBBackgroundAppRefreshController::refreshAppList() {
    std::weak_ptr<ZEBBackgroundAppRefreshController> weak = std::static_pointer_cast<ZEBBackgroundAppRefreshController>(shared_from_this());
    applicationWorkspace_->getWorkspaceInfoIncludingHiddenAppsCompletion(true, [weak](std::shared_ptr<QIWWorkspaceInfo> info, KQErrorRef error) {
        if (error) KQLogError(zeb_log(), "Watch apps not available: %{public}@", error->description());
        // An error alone does not stop the refresh; missing info does. The list then stays as it
        // was, so a first load that fails leaves the spinner row in place.
        if (!info) return;
        auto apps = info->applications();
        // Sorting and the swap of applicationList_ happen on the main queue, so the list does not
        // change under the code that builds rows there. The pane is locked only inside the block
        // and may be gone by then.
        KQQueue::main()->async([weak, apps]() mutable {
            auto self = weak.lock();
            if (!self) return;
            // Titles compare byte by byte, so case matters: "Zoo" sorts before "apple", since 'Z'
            // is 0x5A and 'a' is 0x61. Being stable, the sort leaves apps with equal titles in the
            // registry's order.
            std::stable_sort(apps.begin(), apps.end(), [](const QIWApplicationRef& a, const QIWApplicationRef& b) { return titleOf(a) < titleOf(b); });
            self->applicationList_ = apps;
            self->reloadSpecifiers();
        });
    });
}

std::vector<XTSpecifierRef> ZEBBackgroundAppRefreshController::specifiers() {
    // Rows are built once and then served from the base class's store; a change shows only after
    // reloadSpecifiers().
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("BackgroundAppRefresh", shared_from_this());
    rows.push_back(XTSpecifier::groupSpecifierWithID("INSTALLED_APP_GROUP_ID"));
    auto self = shared_from_this();
    // No list yet and an empty list differ: before the first answer a spinner is shown, while an
    // empty answer gives the group with no rows under it.
    if (!applicationList_) {
        rows.push_back(XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", self, {}, {}, nullptr, XTCellType::Spinner, nullptr));
    } else {
        // Read once per build and copied to each row, so all switches of one build agree. If the
        // domain cannot be opened, the global switch counts as not off.
        bool globalOff = false;
        if (auto accessor = backgroundAppRefreshDomainAccessor()) {
            accessor->synchronize();
            globalOff = accessor->boolForKey(ZEBDisableBackgroundAppUpdatesKey);
        }
        for (const auto& app : *applicationList_) {
            // The registry was asked for hidden apps too, so they are filtered out here, along
            // with system apps the user has removed. applicationList_ itself still contains them.
            if ((app->appState() && app->appState()->isRemovedSystemApp()) || app->isHidden()) continue;
            if (!app->localizedDisplayName()) KQLogDefault(zeb_log(), "No display name for %{public}@", app->applicationIdentifier());
            auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                titleOf(app), self, KQSelector("setBackgroundAppRefreshState:specifier:"), KQSelector("backgroundAppRefreshState:"), nullptr,
                XTCellType::Switch, nullptr);
            row->setIdentifier(app->applicationIdentifier());
            // Getter and setter find the app again through this property; without it the setter
            // returns without doing anything.
            row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(app)), ZEBQIWApplicationKey);
            row->setPropertyForKey(globalOff, ZEBGlobalBARStateKey);
            // Held weakly, so that this property does not make a row keep its own pane alive.
            row->setPropertyForKey(KQValue(XTWeakReference::make(self)), "ParentController");
            row->setPropertyForKey(app->applicationIdentifier(), XTLazyIconAppID);
            row->setPropertyForKey(true, XTLazyIconLoading);
            row->setPropertyForKey(std::string("ZEBBackgroundAppRefreshRow"), XTCellClassKey);
            rows.push_back(row);
        }
    }
    mutableSpecifiers() = rows;
    return rows;
}

// The stored list names the apps that are off, so an app that is absent from it reads as on. An
// app installed later therefore starts out on without any write.
KQValue ZEBBackgroundAppRefreshController::backgroundAppRefreshState(const XTSpecifierRef& specifier) {
    auto app = appOf(specifier);
    const std::string id = app ? app->applicationIdentifier() : std::string();
    return std::find(disabledAppList_.begin(), disabledAppList_.end(), id) == disabledAppList_.end();
}

void ZEBBackgroundAppRefreshController::setBackgroundAppRefreshStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    auto app = appOf(specifier);
    if (!app) return;
    const std::string id = app->applicationIdentifier();
    // Switching on removes every copy of the id, so one pass is enough even if the array read from
    // the domain held it twice.
    if (value.boolValue()) std::erase(disabledAppList_, id);
    else disabledAppList_.push_back(id);
    // Without an accessor the choice lives only in disabledAppList_ and ends with the pane.
    auto accessor = backgroundAppRefreshDomainAccessor();
    if (!accessor) return;
    KQArray ids;
    for (const auto& disabled : disabledAppList_) ids.add(disabled);
    accessor->setObjectForKey(ids, ZEBDisabledBackgroundAppUpdateBundleIDsKey);
    // The local store is brought up to date first, then the sync manager is told which key
    // changed; in the other order it could pick up the old array.
    accessor->synchronize();
    syncManager_->synchronizeVeskaDomainKeys(ZEBLoopraDomain, KQSet{std::string(ZEBDisabledBackgroundAppUpdateBundleIDsKey)});
}

std::shared_ptr<XTTableCell> ZEBBackgroundAppRefreshController::cellForSpecifier(const XTSpecifierRef& specifier) {
    if (specifier && specifier->propertyForKey(XTCellClassKey).stringValue() == "ZEBBackgroundAppRefreshRow") {
        // Row and writer both get a weak pane: the pane's table holds its cells, and a strong
        // reference back would form a cycle.
        std::weak_ptr<ZEBBackgroundAppRefreshController> weak = std::static_pointer_cast<ZEBBackgroundAppRefreshController>(shared_from_this());
        return ZEBBackgroundAppRefreshRow::initWithSpecifierWriterPane(
            specifier, [weak](const KQValue& value, const XTSpecifierRef& row) {
                if (auto self = weak.lock()) self->setBackgroundAppRefreshStateSpecifier(value, row);
            },
            weak);
    }
    return XTListController::cellForSpecifier(specifier);
}

// ---- the row

std::shared_ptr<ZEBBackgroundAppRefreshRow> ZEBBackgroundAppRefreshRow::initWithSpecifierWriterPane(
    const XTSpecifierRef& specifier, Writer writer, std::weak_ptr<ZEBBackgroundAppRefreshController> pane) {
    auto cell = std::shared_ptr<ZEBBackgroundAppRefreshRow>(new ZEBBackgroundAppRefreshRow());
    cell->pane_ = std::move(pane);
    cell->_initControlCell(specifier, std::move(writer));
    return cell;
}

void ZEBBackgroundAppRefreshRow::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTControlTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // The base class fills the cell first, then the switch is hidden while title and icon stay.
    // The flag is the copy made when the rows were built, so the cell follows the global switch
    // only after a rebuild.
    if (specifier && specifier->propertyForKey(ZEBGlobalBARStateKey).boolValue() && control()) control()->setHidden(true);
}

UXImageRef ZEBBackgroundAppRefreshRow::lazyIconPlaceholder() {
    auto pane = pane_.lock();
    // A cached icon is shown at once in place of the generic placeholder. A dead pane or a cache
    // miss both fall through to the base class.
    if (auto cached = pane ? pane->iconCache().objectForKey(lazyIconIdentifier()) : nullptr) return cached;
    return XTTableCell::lazyIconPlaceholder();
}

namespace {

// A pane a worker took hold of goes back to the main queue: the worker's may be its last reference, and a
// pane ends on the main thread like every view controller.
void letGoOnMain(std::shared_ptr<ZEBBackgroundAppRefreshController>&& pane) {
    if (!pane) return;
    if (KQQueue::main()->isCurrent()) {
        pane.reset();
        return;
    }
    KQQueue::main()->async([pane = std::move(pane)] {});
}

}  // namespace

// Blocks the calling thread until the icon service answers or the wait runs out, so it belongs on
// a worker and not on the main queue. A cached icon returns without waiting.
UXImageRef ZEBBackgroundAppRefreshRow::getLazyIcon() {
    const std::string id = lazyIconIdentifier();
    std::weak_ptr<ZEBBackgroundAppRefreshController> weak = pane_;
    {
        // Held only to look in its cache, never across the wait for the icon service.
        auto pane = weak.lock();
        if (!pane || id.empty()) return nullptr;
        auto cached = pane->iconCache().objectForKey(id);
        letGoOnMain(std::move(pane));
        if (cached) return cached;
    }
    // Semaphore, result slot and lock are shared with the callback, since an answer may come after
    // this method has given up and returned. Locals captured by reference would be gone by then.
    auto answered = KQSemaphore::create(0);
    auto icon = std::make_shared<UXImageRef>();
    auto lock = std::make_shared<std::mutex>();
    VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantQueueBlockTimeout(
        id, UXScreen::mainScreen()->scale() > 2 ? 48 : 47, KQQueue::global(KQQoS::Default),
        [answered, icon, lock, weak, id](UXImageRef image) {
            if (image)
                if (auto owner = weak.lock()) {
                    // The cache is filled even when the answer is too late for the waiting row, so
                    // the next request for this id finds the icon.
                    owner->iconCache().setObjectForKey(image, id);
                    letGoOnMain(std::move(owner));
                }
            {
                std::lock_guard guard(*lock);
                *icon = std::move(image);
            }
            // Signalled after the slot is written and for a null image too, so the waiter wakes to
            // a finished result instead of sitting out the time-out.
            answered->signal();
        },
        kIconRequestTimeout);
    // The icon service may never answer: the row gives up one second after the request's time-out.
    if (!answered->wait(kIconRequestTimeout + 1)) return nullptr;
    std::lock_guard guard(*lock);
    return *icon;
}
