/*
 * Turns the bundles found on disk into plist items, the items into rows and the rows into one list
 * that is kept for later calls. A selection goes from the will-select gate through the did-select
 * handler to _showControllerFromSpecifier, which picks the split view or the list's own way of
 * showing a page. In the link cell, blankIcon gives a quick placeholder and getLazyIcon the real
 * icon; both use one class-wide memory cache, and getLazyIcon fills the disk cache that blankIcon
 * reads. _initPreferencesList must run after construction, and getLazyIcon must stay off the main
 * thread because it blocks.
 */
#include "companion/shell/ZEBPreferencesListController.h"

#include <climits>
#include <filesystem>
#include <mutex>
#include <random>

#include "companion/shell/ZEBIconCachePrivacyHelper.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/settingskit/XTSettingsKitStrings.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBPreferencesListController)
KQ_REGISTER_CLASS(ZEBLinkCell)

namespace fs = std::filesystem;

namespace {

// Matched as a substring of the lazy icon identifier, so "com.orvane.foobar.ppt.1" counts too, and
// only when the app was launched to test.
constexpr const char kPerformanceTestIdentifier[] = "com.orvane.foobar.ppt";


// Row names in the order of the current locale's collation, case ignored ("Éclair" with the e's).
bool lessByName(const XTSpecifierRef& a, const XTSpecifierRef& b) {
    // Strictly less, as std::stable_sort requires: two names that compare equal give false both
    // ways round.
    return KQLocalizedCaseInsensitiveCompare(a->name(), b->name()) < 0;
}

// The pane's folder entry, when it is a loadable bundle that stays inside the pane folder.
std::shared_ptr<KQBundle> paneBundle(const std::string& folder, const std::string& entry) {
    std::error_code error;
    // Joining "." drops the trailing slash of an existing folder: "/p/Applications/" becomes
    // "/p/Applications". Both paths have their symbolic links resolved, so an entry that is a link
    // is judged by its target.
    const std::string resolvedFolder = fs::weakly_canonical(fs::path(folder) / ".", error).string();
    const std::string resolved = fs::weakly_canonical(fs::path(folder) / entry, error).string();
    if (error) return nullptr;
    // The slash added to the prefix matters: without it "/p/ApplicationsOld/X.bundle" would pass
    // as lying inside "/p/Applications".
    if (resolved.rfind(resolvedFolder + "/", 0) != 0) {
        KQLogError(zeb_log(), "Skipping pane %{public}@: it resolves outside the pane folder", entry);
        return nullptr;
    }
    auto bundle = KQBundle::bundleWithPath(resolved);
    auto executable = bundle ? bundle->executablePath() : std::nullopt;
    // The identifier becomes the row's ID, and the principal class and executable are needed to
    // load the pane's controller, so a bundle that lacks one of them gets no row.
    if (!bundle || !bundle->principalClassName() || bundle->bundleIdentifier().empty() || !executable ||
        !fs::is_regular_file(*executable, error)) {
        KQLogError(zeb_log(), "Skipping pane %{public}@: no loadable bundle with an identifier", entry);
        return nullptr;
    }
    return bundle;
}

}  // namespace

// ---- the list

std::shared_ptr<ZEBPreferencesListController> ZEBPreferencesListController::init() {
    auto list = std::shared_ptr<ZEBPreferencesListController>(new ZEBPreferencesListController());
    list->_initPreferencesList();
    return list;
}

// Kept out of the constructor for two reasons: there the call to reloadsWhenBecomingActive() would
// not reach a subclass's override, and shared_from_this() has no owner yet.
void ZEBPreferencesListController::_initPreferencesList() {
    _initListController();
    if (!reloadsWhenBecomingActive()) return;
    // The block holds the list weakly. A strong reference kept by the notification centre would
    // hold the list alive, and the destructor that removes the observer would not run.
    std::weak_ptr<ZEBPreferencesListController> weak =
        std::static_pointer_cast<ZEBPreferencesListController>(shared_from_this());
    becomeActiveObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBPreferencesWillBecomeActiveNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->becomeActive();
        });
}

ZEBPreferencesListController::~ZEBPreferencesListController() {
    // The token is empty for lists that don't reload on becoming active, since
    // _initPreferencesList returns before registering.
    if (becomeActiveObserver_) KQNotificationCenter::defaultCenter().removeObserver(*becomeActiveObserver_);
}

// The base version only logs and gives no title, so a subclass that forgets the override shows up
// in the log rather than stopping the app.
std::optional<std::string> ZEBPreferencesListController::title() {
    KQLogError(zeb_log(), "%s should be overridden by subclasses", "-[ZEBPreferencesListController title]");
    return std::nullopt;
}

int64_t ZEBPreferencesListController::indexOfGeneralController() {
    KQLogError(zeb_log(), "%s should be overridden by subclasses",
               "-[ZEBPreferencesListController indexOfGeneralController]");
    // Stands for an index no real row has; selectGeneralCategoryForcedShowController gives up when
    // indexPathForIndex has no path for it.
    return INT64_MAX;
}

XTSpecifierRef ZEBPreferencesListController::specifierForBundle(const std::string& name) {
    for (const auto& row : rows()) {
        // Rows without a string under this key, such as groups, are passed over. For
        // "/a/b/Foo.bundle" the name to ask for is "Foo.bundle", not "Foo".
        const KQValue id = row->propertyForKey(XTAppSettingsBundleIDKey);
        if (id.isString() && fs::path(id.stringValue()).filename() == name) return row;
    }
    return nullptr;
}

// Walks the pane folder and turns each accepted bundle into a plist item, in the order the folder
// listing gives; sorting is left to the caller. An unreadable folder yields an empty array. `skip`
// may be null, but `localize` is called without a check and must be callable.
KQArray ZEBPaneBundleItems(const std::function<std::optional<std::string>(const std::string&)>& localize, bool capabilityKeys,
                           const std::function<bool(const std::string&)>& skip) {
    const std::string folder = KQRoot::resolve(ZEBWatchPaneFolder);
    KQArray items;
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    for (const auto& entry : names.value_or(std::vector<std::string>{})) {
        // The last dot splits the name: "Foo.bar.bundle" gives base "Foo.bar" and extension
        // "bundle", while ".bundle" gives an empty base and is skipped below.
        const size_t dot = entry.rfind('.');
        const std::string base = dot == std::string::npos ? entry : entry.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : entry.substr(dot + 1);
        // Only "<pane>.bundle" names a pane; a name that could step out of the folder is none.
        if (extension != "bundle" || base.empty() || entry.find("..") != std::string::npos ||
            entry.find('\0') != std::string::npos)
            continue;
        auto bundle = paneBundle(folder, entry);
        if (!bundle || (skip && skip(bundle->bundleIdentifier()))) continue;
        const KQDictionary& info = bundle->infoDictionary();
        KQValue display = info.get(KQBundleDisplayNameKey);
        std::string title = display.isString() ? display.stringValue() : std::string();
        // The localizer is asked only when the bundle has no usable display name, and with the
        // file name's base as the key. If it has no answer either, the title stays empty and the
        // row is still added.
        if (title.empty()) title = localize(base).value_or(std::string());
        KQDictionary item;
        item.set(XTTitleKey, title);
        item.set(XTIDKey, bundle->bundleIdentifier());
        item.set(XTTableCellClassKey, std::string("XTLinkCell"));
        item.set(XTCellTypeKey, std::string("XTLinkCell"));
        item.set(XTBundleHasIconKey, true);
        item.set(XTSearchVeskaApplicationsBundlePath, true);
        // The base name goes in without ".bundle"; the search flag set above tells the settings
        // kit to look among the applications' pane bundles.
        item.set(XTBundlePathKey, base);
        item.set(XTBundleIsControllerKey, true);
        if (info.contains(XTDataSourceClassKey)) item.set(XTDataSourceClassKey, info.get(XTDataSourceClassKey));
        // Copied only when present, so a pane that states no capability needs carries no such key
        // in its item.
        if (capabilityKeys)
            for (const char* key : {XKTRequiredWatchCapabilitiesKey, XKTForbiddenWatchCapabilitiesKey})
                if (info.contains(key)) item.set(key, info.get(key));
        items.add(item);
    }
    return items;
}

// The lambda's plain pointer to the list is enough, because ZEBPaneBundleItems uses it only during
// the call and doesn't keep it.
std::vector<XTSpecifierRef> ZEBPreferencesListController::paneSpecifiers() {
    auto self = this;
    KQDictionary plist;
    plist.set("items", ZEBPaneBundleItems([self](const std::string& key) { return self->localizedPrefsStringForString(key); }, true, nullptr));
    return SpecifiersFromPlist(plist, shared_from_this(), nullptr, "");
}

// Gives either an empty group followed by the carrier row, or nothing at all. Three conditions
// must hold together: the active device supports cellular data, the pane exists as a folder, and
// the app was not launched to test. With no active device the first one fails.
std::vector<XTSpecifierRef> ZEBPreferencesListController::carrierSpecifiers() {
    auto device = ZEBActiveDevice();
    const bool cellular = device && VXDeviceSupportsCapability(device, ZEBCapabilityCellularData);
    bool isFolder = false;
    const bool carrier = KQFileManager::defaultManager()->fileExistsAtPath(KQRoot::resolve(ZEBInternalCarrierSettingsPane), &isFolder) && isFolder;
    KQLogDefault(zeb_log(), "Cellular Capable: %d Carrier Settings %d", int(cellular), int(carrier));
    auto app = UXApplication::sharedApplication();
    if (!cellular || !carrier || (app && app->launchedToTest())) return {};
    KQDictionary item{{XTTitleKey, std::string("Carrier Settings")},
                      {XTTableCellClassKey, std::string("XTLinkCell")},
                      {XTCellTypeKey, std::string("XTLinkCell")},
                      {XTBundlePathKey, std::string("Carrier Settings")},
                      {XTBundleHasIconKey, true},
                      {XTBundleIsControllerKey, true},
                      {XTSearchVeskaInternalSettingsBundlePath, true},
                      {XTIDKey, std::string("CARRIER_SETTINGS")}};
    KQDictionary plist;
    plist.set("items", KQArray{item});
    std::vector<XTSpecifierRef> rows{XTSpecifier::emptyGroupSpecifier()};
    for (auto& row : SpecifiersFromPlist(plist, shared_from_this(), nullptr, "")) {
        // The icon and the search plist name are set on the finished row, found again by the ID
        // given in the item above. Without the image the row still appears, just with no icon set
        // here.
        if (row->identifier() == "CARRIER_SETTINGS") {
            if (auto icon = UXImage::imageNamedInBundleScale("CarrierSettings", XTSettingsKitBundle(), UXScreen::mainScreen()->scale()))
                row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(icon)), XTIconImageKey);
            row->setPropertyForKey(std::string("Carrier Settings"), XTSpecifierSearchPlistKey);
        }
        rows.push_back(row);
    }
    return rows;
}

// Builds the list once and then hands back the stored rows. built_ is not cleared here, so a new
// build starts when hasSpecifiers() turns false. The order is fixed: row file, app group with its
// sorted panes, carrier rows, additional rows.
std::vector<XTSpecifierRef> ZEBPreferencesListController::specifiers() {
    if (built_ && hasSpecifiers()) return mutableSpecifiers();
    std::vector<XTSpecifierRef> list;
    if (const std::string file = settingsFileName(); !file.empty()) {
        auto mine = bundle();
        // A missing bundle, a missing file and an unreadable plist all end the same way: the list
        // goes on without row-file rows.
        auto path = mine ? mine->pathForResource(file, "plist") : std::nullopt;
        if (auto plist = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt) {
            KQDictionary copy = *plist;
            if (copy.contains("items")) copy.set("items", KQArray(copy.get("items").arrayValue()));
            for (auto& row : SpecifiersFromPlist(copy, shared_from_this(), mine, file)) list.push_back(row);
        }
    }
    if (!ZEBShouldSuppressUIForSim()) {
        auto panes = paneSpecifiers();
        for (auto& row : hardcodedSpecifiers()) panes.push_back(row);
        // Panes and hard-coded rows are sorted as one run, so they interleave by name. The sort is
        // stable: a pane and a hard-coded row with equal names keep the pane first, because the
        // panes were put in first.
        std::stable_sort(panes.begin(), panes.end(), lessByName);
        list.push_back(XTSpecifier::groupSpecifierWithID(ZEBAppGroupID));
        list.insert(list.end(), panes.begin(), panes.end());
    }
    for (auto& row : carrierSpecifiers()) list.push_back(row);
    mutableSpecifiers() = list;
    // Set before additionalSpecifiers() is called, with the rows so far already stored, so a hook
    // that asks for specifiers() can be given those rows instead of starting another build.
    built_ = true;
    for (auto& row : additionalSpecifiers()) mutableSpecifiers().push_back(row);
    // Runs after the additional rows are in, so a subclass's reindexing sees the complete list.
    reindexIfNeeded();
    return mutableSpecifiers();
}

std::shared_ptr<XTSplitViewController> ZEBPreferencesListController::settingsSplitViewController() const {
    if (auto split = split_.lock()) return split;
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->settingsSplitViewController() : nullptr;
}

// The root of the split view's container stack, or null when there is no split view, no container
// or an empty stack.
std::shared_ptr<UXViewController> ZEBPreferencesListController::categoryController() {
    auto split = settingsSplitViewController();
    auto container = split ? split->containerNavigationController() : nullptr;
    return container && !container->viewControllers().empty() ? container->viewControllers().front() : nullptr;
}

void ZEBPreferencesListController::launchZizaziSetup() {
    if (auto app = ZEBPreferencesAppController::shared()) app->presentSetupFlowAnimated(true);
}

void ZEBPreferencesListController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    _showControllerFromSpecifier(specifierAtIndex(indexForIndexPath(path)));
}

void ZEBPreferencesListController::_showControllerFromSpecifier(const XTSpecifierRef& specifier) {
    auto controller = controllerForSpecifier(specifier);
    if (!controller) return;
    // A split view without a container navigation controller is treated like no split view, and
    // the page is shown by the list itself, animated.
    if (auto split = settingsSplitViewController(); split && split->containerNavigationController())
        split->showInitialViewController(controller);
    else
        showControllerAnimate(controller, true);
}

// Returning no path refuses the selection. That happens while a transition runs or while the top
// controller presents something, when showing another page would collide with it.
// selectGeneralCategoryForcedShowController asks the same question for selections made from code.
std::optional<UXIndexPath> ZEBPreferencesListController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto root = rootNavigation_.lock();
    if (!root) root = navigationController();
    if (root) {
        if (root->_isTransitioning()) return std::nullopt;
        if (auto top = root->topViewController(); top && top->presentedViewController()) return std::nullopt;
    }
    return path;
}

std::shared_ptr<UXTableViewCell> ZEBPreferencesListController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = XTListController::tableViewCellForRowAtIndexPath(table, path);
    auto split = settingsSplitViewController();
    // In an expanded split view the page appears beside the list, so the accessory is removed.
    // With no split view, or a collapsed one, the base class's choice stays.
    if (auto settingsCell = kq::as<XTTableCell>(cell); settingsCell && split && !split->isCollapsed())
        settingsCell->setAccessoryType(UXTableViewCellAccessoryType::None);
    return cell;
}

std::shared_ptr<XTTableCell> ZEBPreferencesListController::cellForSpecifier(const XTSpecifierRef& specifier) {
    // Rows name "XTLinkCell" in their items, yet get a ZEBLinkCell here; this swap is what gives
    // pane and carrier rows the cached icons.
    if (specifier && specifier->propertyForKey(XTTableCellClassKey).stringValue() == "XTLinkCell") return ZEBLinkCell::init();
    return XTListController::cellForSpecifier(specifier);
}

void ZEBPreferencesListController::selectGeneralCategoryForcedShowController(bool forced, bool showController) {
    auto path = indexPathForIndex(indexOfGeneralController());
    if (!path) return;
    auto& list = *table();
    if (!forced) {
        // The gate must hand back the very same path; a refusal or a redirection to another row
        // drops the selection. A forced call skips the question.
        auto answer = tableViewWillSelectRowAtIndexPath(list, *path);
        if (!answer || !(*answer == *path)) return;
    }
    list.selectRowAtIndexPath(*path);
    // Called by hand, since the page has to open here as it would after a tap. With showController
    // false the row is only highlighted.
    if (showController) tableViewDidSelectRowAtIndexPath(list, *path);
}

void ZEBPreferencesListController::viewDidAppear(bool animated) {
    ZEBListController::viewDidAppear(animated);
    // Asks for the blank icon early and off the main thread; the result is dropped, and blankIcon
    // later falls back on the same function.
    KQQueue::global(KQQoS::Background)->async([] { (void)XTBlankIconImage(); });
    createPrequeuedXTTableCells(3);
    // Runs for the first appearance at regular width. At compact width the flag stays false, so a
    // later appearance at regular width still selects General. Only the row is highlighted,
    // without opening its page.
    if (traitCollection().horizontalSizeClass == UXUserInterfaceSizeClass::Regular && !didFirstLoad_) {
        selectGeneralCategoryForcedShowController(false, false);
        didFirstLoad_ = true;
    }
}

// ---- the link cell

std::shared_ptr<ZEBLinkCell> ZEBLinkCell::init() {
    auto cell = std::shared_ptr<ZEBLinkCell>(new ZEBLinkCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "ZEBLinkCell", nullptr);
    return cell;
}

KQCache<std::string, UXImageRef>& ZEBLinkCell::_iconCache() {
    // Allocated once and not destroyed, so icon work still running on another queue at exit
    // doesn't meet a dead cache.
    static auto* cache = new KQCache<std::string, UXImageRef>(kIconCacheCountLimit);
    return *cache;
}

double ZEBLinkCell::scale() {
    static const double screenScale = UXScreen::mainScreen()->scale();
    return screenScale;
}

std::string ZEBLinkCell::iconKey() const {
    const auto& row = specifier();
    // An empty key means there is nothing to cache under; blankIcon and getLazyIcon then leave
    // both caches alone.
    if (!row) return {};
    if (auto square = row->propertyForKey(ZEBSquareIconNameKey); square.isString() && !square.stringValue().empty())
        return square.stringValue();
    return lazyIconIdentifier();
}

namespace {

UXImageRef flippedIfAsked(const XTSpecifierRef& row, UXImageRef image) {
    if (image && row && row->propertyForKey(XTIconImageShouldFlipForRightToLeftKey).boolValue())
        return UXImage::imageFlippedForRightToLeftLayoutDirection(image);
    return image;
}

UXImageRef diskIcon(const std::string& key) {
    auto bitmap = KQBitmapReadFromFile(ZEBIconCachePathForKey(key));
    return bitmap ? UXImage::imageWithBitmap(bitmap) : nullptr;
}

// Reads an image from the app's own resources. At scale 3 it tries "LaurexIcon@3x" and then
// "LaurexIcon"; at scale 2 or 1 it starts with "LaurexIcon@2x". A candidate that is absent or
// doesn't decode gives way to the next, and null comes back when neither works.
UXImageRef resourceImage(const std::string& name, double scale) {
    auto bundle = KQBundle::mainBundle();
    const int factor = scale > 2 ? 3 : 2;
    for (const std::string& candidate : {name + "@" + std::to_string(factor) + "x", name}) {
        auto path = KQBundle::pathForImageNamed(candidate, bundle, factor);
        auto data = path ? KQFileManager::defaultManager()->contentsAtPath(*path) : std::nullopt;
        if (auto image = data ? UXImage::imageWithDataScale(std::vector<uint8_t>(data->begin(), data->end()), factor) : nullptr)
            return image;
    }
    return nullptr;
}

UXImageRef randomColourIcon(double scale) {
    static std::mt19937 random{std::random_device{}()};
    // Each channel runs from 0 to 254/255.
    const double r = double(random() % 255) / 255, g = double(random() % 255) / 255, b = double(random() % 255) / 255;
    UXGraphicsBeginImageContextWithOptions(GRSize{29, 29}, false, scale);
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1));
        context->fillPath(UXBezierPath::bezierPathWithRect(GRRect{0, 0, 29, 29}));
    }
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return image;
}

void storeOnDisk(const std::string& key, const UXImageRef& image) {
    // The bitmap is taken on the calling thread and only it and the key go to the background
    // block. If the folder can't be made, the icon simply remains in the memory cache.
    auto bitmap = image->bitmap();
    if (!bitmap) return;
    KQQueue::global(KQQoS::Background)->async([key, bitmap] {
        // Made when missing (the caches may have been cleared since the last icon).
        const std::string folder = ZEBIconCacheDirectory();
        auto files = KQFileManager::defaultManager();
        bool isFolder = false;
        KQErrorRef error;
        if (!(files->fileExistsAtPath(folder, &isFolder) && isFolder) && !files->createDirectoryAtPath(folder, true, {}, &error)) {
            KQLogError(zeb_log(), "Failed to create (%@) dir: %@", folder, error ? error->description() : std::string("(null)"));
            return;
        }
        KQBitmapWriteToFile(*bitmap, ZEBIconCachePathForKey(key));
    });
}

}  // namespace

// Looks in memory, then on disk, then takes the blank image, so a cell has something to show
// without waiting for the icon service.
UXImageRef ZEBLinkCell::blankIcon() {
    const std::string key = iconKey();
    UXImageRef image = key.empty() ? nullptr : _iconCache().objectForKey(key);
    if (!image && !key.empty()) image = diskIcon(key);
    if (!image) image = XTBlankIconImage();
    return flippedIfAsked(specifier(), image);
}

// Finds the real icon by the first source that applies: memory cache, named square icon, random
// colour in a performance test, icon service. The sources exclude each other, so a square name
// that has no resource does not go on to the service.
UXImageRef ZEBLinkCell::getLazyIcon() {
    const std::string key = iconKey();
    if (!key.empty())
        if (auto cached = _iconCache().objectForKey(key)) return cached;
    const auto row = specifier();
    UXImageRef image;
    const std::string lazyID = lazyIconIdentifier();
    auto app = UXApplication::sharedApplication();
    const bool performanceTest = app && app->launchedToTest() && lazyID.find(kPerformanceTestIdentifier) != std::string::npos;
    if (auto square = row ? row->propertyForKey(ZEBSquareIconNameKey) : KQValue(); square.isString() && !square.stringValue().empty()) {
        const std::string name = square.stringValue();
        UXImageRef found;
        // Blocks until the main queue has loaded the image. Called on the main thread this would
        // deadlock.
        KQQueue::main()->sync([&] { found = resourceImage(name, scale()); });
        if (found) image = ZEBIconImageForDisplay(flippedIfAsked(row, found));
    } else if (performanceTest) {
        image = ZEBIconImageForDisplay(randomColourIcon(scale()));
    } else if (!lazyID.empty()) {
        auto answered = KQSemaphore::create(0);
        // The result slot and the semaphore are shared with the callback, so they outlive this
        // call if the service still holds the block.
        auto icon = std::make_shared<UXImageRef>();
        VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantQueueBlockTimeout(
            lazyID, VeskaIconVariantForScale(scale()), KQQueue::global(KQQoS::Utility),
            [answered, icon](UXImageRef answer) {
                *icon = std::move(answer);
                answered->signal();
            },
            kIconServiceTimeout);
        // Has no limit of its own: it ends when the callback signals, and the timeout was handed
        // to the service above.
        answered->wait();
        image = *icon;
    }
    // A last resort for this one row, tried only when the steps above produced no image.
    if (!image && row && row->identifier() == "LAUREX_ROW_ID") {
        UXImageRef laurex;
        KQQueue::main()->sync([&] { laurex = resourceImage("LaurexIcon", scale()); });
        if (laurex) image = ZEBIconImageForDisplay(laurex);
    }
    // A failed lookup is not cached, so the next call tries again.
    if (!key.empty() && image) {
        _iconCache().setObjectForKey(image, key);
        storeOnDisk(key, image);
    }
    return image;
}

UXImageRef ZEBIconImageForDisplay(const UXImageRef& image) {
    if (!image) return nullptr;
    auto rendered = UXImage::applicationIconImageForVariant(image, VeskaIconVariantForScale(UXScreen::mainScreen()->scale()));
    // The flipping flag is read from the source image, not the rendering, and applied to the
    // rendering afresh.
    return image->flipsForRightToLeftLayoutDirection() ? UXImage::imageFlippedForRightToLeftLayoutDirection(rendered) : rendered;
}
