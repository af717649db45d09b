/*
 * Builds the kit's page bases, the sample detail page with its document sharing, and the app icon
 * loader. Pages are made in two steps, a bare constructor followed by an _init call, and the table
 * page creates its table on first use. Sharing runs from the bar button through a store query to
 * the main queue, where the file is written and the share sheet presented. Icons live in a
 * mutex-guarded map that the testing face fills and the loader reads.
 */
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"

#include <map>
#include <mutex>

#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(XJViewController)
KQ_REGISTER_CLASS(XJNavigationController)
KQ_REGISTER_CLASS(XJAppImageManager)

namespace {

// An identifier with no entry means no icon; setAppIcon erases on nil, so the map holds no null
// images.
struct Icons {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const UXImage>> byIdentifier;
};

Icons& icons() {
    // Built on first use and never freed, because the reset hook keeps the raw pointer; static
    // initialisation also means the hook is registered once.
    static Icons* shared = [] {
        auto* made = new Icons();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->byIdentifier.clear();
        });
        return made;
    }();
    return *shared;
}

// Long enough that a reused cell may already show another row.
constexpr double kIconLoadSeconds = 0.05;

}  // namespace

double XJUIOnePixel() {
    const double scale = UXScreen::mainScreen()->scale();
    // A scale of 2 gives 0.5 and a scale of 3 about 0.333; a scale of zero or less falls back to 1
    // instead of dividing by it.
    return scale > 0 ? 1.0 / scale : 1.0;
}

std::shared_ptr<XJViewController> XJViewController::init() {
    // The constructor is protected, which std::make_shared could not reach, so the object is made
    // with new inside a member.
    auto page = std::shared_ptr<XJViewController>(new XJViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

std::shared_ptr<XJNavigationController> XJNavigationController::initWithRootViewController(
    const std::shared_ptr<UXViewController>& root) {
    auto navigation = std::shared_ptr<XJNavigationController>(new XJNavigationController());
    navigation->_initWithRootViewController(root);
    return navigation;
}

std::shared_ptr<XJTableViewController> XJTableViewController::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "XJTableViewController");
}

std::shared_ptr<XJTableViewController> XJTableViewController::initWithUsingInsetStyling(bool insetStyling) {
    auto page = std::shared_ptr<XJTableViewController>(new XJTableViewController());
    // Inset styling maps to the grouped table style, anything else to plain.
    page->_initWithStyle(insetStyling ? UXTableViewStyle::Grouped : UXTableViewStyle::Plain);
    return page;
}

void XJTableViewController::_initWithStyle(UXTableViewStyle style) {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    // Must be set before the first tableView() call, since the style is read just once, when the
    // table is made.
    style_ = style;
}

// Creates the table on first call and returns the same one afterwards. It uses shared_from_this,
// so the page must already be owned by a shared_ptr; calling this from a constructor would fail.
const std::shared_ptr<UXTableView>& XJTableViewController::tableView() {
    if (!table_) {
        table_ = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), style_);
        auto self = std::static_pointer_cast<XJTableViewController>(shared_from_this());
        // The page owns the table, so the table gets weak references back; strong ones would form
        // a cycle that keeps both alive.
        table_->setDataSource(std::weak_ptr<UXTableViewDataSource>(std::static_pointer_cast<UXTableViewDataSource>(self)));
        table_->setDelegate(std::weak_ptr<UXTableViewDelegate>(std::static_pointer_cast<UXTableViewDelegate>(self)));
    }
    return table_;
}

// Goes through tableView(), so a table that was asked for before the view loaded becomes the view,
// and is not replaced by a second one.
void XJTableViewController::loadView() { setView(tableView()); }

std::shared_ptr<XJDataMetadataViewController> XJDataMetadataViewController::initWithSampleDelegate(
    XJSampleRef sample, std::weak_ptr<XJDataMetadataViewControllerDelegate> delegate) {
    auto page = std::shared_ptr<XJDataMetadataViewController>(new XJDataMetadataViewController());
    // Calls _initWithStyle directly because the init inherited from the table page raises.
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->sample_ = std::move(sample);
    page->delegate_ = std::move(delegate);
    return page;
}

void XJDataMetadataViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto delegate = delegate_.lock();
    // Decided once, when the view loads: with the delegate gone, no sample, or a refusal from the
    // delegate, the page has no share button.
    if (!delegate || !sample_ || !delegate->shareDocumentUsingSample(sample_)) return;
    // Held weakly because the page's own navigation item receives this action, and a strong
    // reference could keep the page alive through it.
    std::weak_ptr<XJDataMetadataViewController> weak = kq::as<XJDataMetadataViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Action,
                                                           [weak](UXBarButtonItem&) {
                                                               if (auto page = weak.lock()) page->_shareDocument();
                                                           }),
        false);
}

// Reads the sample's document again from the store instead of using the sample in hand. The work
// is asynchronous, so the page may be gone by the time the data arrives; the weak reference is
// checked again before anything is written.
void XJDataMetadataViewController::_shareDocument() {
    auto delegate = delegate_.lock();
    auto store = delegate ? delegate->healthStore() : nullptr;
    // The cast yields null for a sample whose type is not a document type, and the method then
    // returns without a log entry.
    auto type = sample_ ? std::dynamic_pointer_cast<const XJDocumentType>(sample_->sampleType()) : nullptr;
    if (!store || !type) return;
    std::weak_ptr<XJDataMetadataViewController> weak = kq::as<XJDataMetadataViewController>(shared_from_this());
    const KQUUID uuid = sample_->UUID();
    // Shared between calls of the results handler, which can deliver several batches before done;
    // the last document that carries data wins.
    auto found = std::make_shared<std::optional<KQData>>();
    auto query = XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
        type, XJQuery::predicateForObjectsWithUUIDs({uuid}), 1, {}, true,
        [weak, found, uuid](const auto&, std::optional<std::vector<XJCDADocumentSampleRef>> batch, bool done, KQErrorRef error) {
            for (const auto& sample : batch.value_or(std::vector<XJCDADocumentSampleRef>{}))
                if (sample && sample->document() && sample->document()->documentData()) *found = *sample->document()->documentData();
            // Earlier batches just add to found; the outcome is settled once, on the final call.
            if (!done) return;
            // Presenting the sheet belongs on the main thread, so the query's outcome is carried
            // there by value.
            KQQueue::main()->async([weak, data = *found, uuid, error] {
                auto page = weak.lock();
                if (!page) return;
                // Covers both a failed query and one that finished without data; in the second
                // case the logged error may be null.
                if (!data) {
                    KQLogError(KQLogDefaultHandle(), "Unable to read the document to share: %{public}@", error);
                    return;
                }
                auto manager = KQFileManager::defaultManager();
                const std::string path = manager->temporaryDirectoryForApplication(KQBundle::mainBundle()->bundleIdentifier()) + "/Document-" +
                                         uuid.UUIDString() + ".xml";
                KQErrorRef writeError;
                if (!manager->writeData(*data, path, KQDataWritingAtomic | KQDataWritingOwnerOnly, &writeError)) {
                    KQLogError(KQLogDefaultHandle(), "Unable to write the document to share: %{public}@", writeError);
                    return;
                }
                UXActivityItem item;
                item.fileURL = path;
                auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities({item});
                // Captures the path alone, so the cleanup does not depend on the page. Both
                // arguments are ignored: the file goes whether the user shared or cancelled.
                sheet->setCompletionWithItemsHandler([path](const std::optional<std::string>&, bool) {
                    KQFileManager::defaultManager()->removeItemAtPath(path);
                });
                page->presentViewControllerAnimatedCompletion(sheet, true, nullptr);
            });
        });
    store->executeQuery(query);
}

std::shared_ptr<XJAppImageManager> XJAppImageManager::sharedImageManager() {
    return KQShared<XJAppImageManager>::get([] { return std::shared_ptr<XJAppImageManager>(new XJAppImageManager()); });
}

std::shared_ptr<const UXImage> XJAppImageManager::defaultAppIcon() const {
    // An image of 60 by 60 with no drawing operations, built on the first call and shared by later
    // ones.
    static const UXImageRef icon = UXImage::imageWithOperations({60, 60}, 1, false, {});
    return icon;
}

void XJAppImageManager::loadAppIconForIdentifierOnCompletion(const std::string& bundleIdentifier,
                                                             std::function<void(std::shared_ptr<const UXImage>)> completion) {
    if (!completion) return;
    std::shared_ptr<const UXImage> icon;
    {
        // The icon is picked now, before the delay, so a setAppIcon call made during the wait does
        // not change this answer. The lock ends with the block and is not held while the
        // completion runs.
        std::lock_guard lock(icons().mutex);
        if (auto found = icons().byIdentifier.find(bundleIdentifier); found != icons().byIdentifier.end()) icon = found->second;
    }
    // The completion runs on a global utility queue, even for a missing icon, so a caller that
    // touches views must go back to the main queue itself.
    KQQueue::global(KQQoS::Utility)->after(kIconLoadSeconds, [completion, icon] { completion(icon); });
}

void XJHealthInterfaceTesting::setAppIcon(const std::string& bundleIdentifier, std::shared_ptr<const UXImage> icon) {
    std::lock_guard lock(icons().mutex);
    if (icon) icons().byIdentifier[bundleIdentifier] = std::move(icon);
    else icons().byIdentifier.erase(bundleIdentifier);
}
