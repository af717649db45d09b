/*
 * Turns the store's list of sources into table rows, in a loop that starts again with each
 * appearance. The store's reply is filtered and put into sources_ on the main queue, and the table
 * callbacks read that same vector for the row count and the cells. Icons arrive later and
 * separately, each checked against the source its cell holds by then. The profile has to be set
 * before the page appears, because the reload takes the health store from it without a null check.
 */
#include "health/ViewControllers/Sources/QVUninstalledAppSourcesViewController.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "platform/log/KQLog.h"
#include "platform/kits/healthinterface/XJSourceAuthorization.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVUninstalledAppSourcesViewCell)
KQ_REGISTER_CLASS(QVUninstalledAppSourcesViewController)

namespace {
constexpr const char kCellIdentifier[] = "QVUninstalledAppSourcesViewCell";
}

std::shared_ptr<QVUninstalledAppSourcesViewCell> QVUninstalledAppSourcesViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                               std::string identifier) {
    std::shared_ptr<QVUninstalledAppSourcesViewCell> cell(new QVUninstalledAppSourcesViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(identifier));
    return cell;
}

void QVUninstalledAppSourcesViewCell::setSource(XJSourceRef source) {
    // Returning early for an equal source also keeps the icon already loaded, which the code below
    // would clear.
    if (source == source_ || (source && source_ && source->isEqual(*source_))) return;
    source_ = std::move(source);
    setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    textLabel()->setText(source_ ? source_->name() : std::string());
    // The new icon comes asynchronously and may not come at all, so the previous app's icon is
    // removed first; otherwise a reused row would show it beside the new name.
    imageView()->setImage(nullptr);
}

std::shared_ptr<QVUninstalledAppSourcesViewController> QVUninstalledAppSourcesViewController::init() {
    std::shared_ptr<QVUninstalledAppSourcesViewController> page(new QVUninstalledAppSourcesViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    return page;
}

void QVUninstalledAppSourcesViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    // Coming back from a source's own page runs this too, so a source the store no longer returns
    // drops out of the list.
    reloadSources();
}

// Null entries are skipped and the order of the input is kept.
std::vector<XJSourceRef> QVUninstalledAppSourcesViewController::_uninstalledSourcesFromSources(const std::vector<XJSourceRef>& sources) {
    std::vector<XJSourceRef> gone;
    for (const auto& source : sources)
        if (source && !QVSourceIsInstalled(*source)) gone.push_back(source);
    return gone;
}

void QVUninstalledAppSourcesViewController::reloadSources() {
    // The page is held weakly, so a slow reply does not keep a closed page alive. The store is
    // captured strongly because the filter on the main queue still needs it.
    std::weak_ptr<QVUninstalledAppSourcesViewController> weak = std::static_pointer_cast<QVUninstalledAppSourcesViewController>(shared_from_this());
    auto store = profile_->healthStore();
    store->allSourcesWithCompletion([weak, store](std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error) {
        // No result differs from an empty one: after a failure the rows stay as they were and the
        // page stays open.
        if (!sources) {
            KQLogError(XJLogDefault(), "Sources not returned, %@", error);
            return;
        }
        KQQueue::main()->async([weak, store, sources = std::move(*sources)] {
            auto page = weak.lock();
            if (!page) return;
            // Of five sources, if three require authorization and one of those three is installed,
            // two rows remain.
            page->sources_ = _uninstalledSourcesFromSources(xj_appSourcesRequiringAuthorizationFromSources(*store, sources));
            if (!page->sources_.empty()) return page->tableView()->reloadData();
            if (auto navigation = page->navigationController()) navigation->popViewControllerAnimated(true);
        });
    });
}

int64_t QVUninstalledAppSourcesViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return int64_t(sources_.size()); }

std::shared_ptr<UXTableViewCell> QVUninstalledAppSourcesViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = std::dynamic_pointer_cast<QVUninstalledAppSourcesViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = QVUninstalledAppSourcesViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kCellIdentifier);
    // at() throws for a row beyond sources_ instead of reading past its end.
    const auto source = sources_.at(size_t(path.row));
    cell->setSource(source);
    std::weak_ptr<QVUninstalledAppSourcesViewCell> weak = cell;
    // The identifier is kept by value as the mark of this request, since the cell may hold another
    // source when the icon arrives.
    const std::string bundle = source->bundleIdentifier();
    XJAppImageManager::sharedImageManager()->loadAppIconForIdentifierOnCompletion(bundle, [weak, bundle](std::shared_ptr<const UXImage> icon) {
        KQQueue::main()->async([weak, bundle, icon] {
            auto cell = weak.lock();
            // A reused row that now shows another app keeps that app's icon.
            if (!cell || !icon || !cell->source() || cell->source()->bundleIdentifier() != bundle) return;
            cell->imageView()->setImage(icon);
        });
    });
    return cell;
}

void QVUninstalledAppSourcesViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The row is built again through the cell method, which sets the source from sources_, so the
    // cell's source is the one at the tapped row.
    auto cell = std::dynamic_pointer_cast<QVUninstalledAppSourcesViewCell>(tableViewCellForRowAtIndexPath(table, path));
    if (!cell) return;
    auto page = QVSourceStoredDataViewController::init();
    // Source and profile are both handed over before the push, so the page has them when it comes
    // on screen.
    page->setSource(cell->source());
    page->setProfile(profile_);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}
