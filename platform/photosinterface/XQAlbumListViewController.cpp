/*
 * Fills a grouped table from a configuration's collection list, with an optional second section of
 * fixed items. The configuration can be set before or after the view loads: setting it reloads the
 * table only if there is one. Row counts and cells are worked out from the current configuration
 * and the overridable item switches each time the table asks, so nothing is cached between
 * reloads. Cell colours come from the theme in force when the cell is built.
 */
#include "platform/photosinterface/XQAlbumListViewController.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XQAlbumListViewControllerSpec)
KQ_REGISTER_CLASS(XQAlbumListViewControllerPhoneImagePickerSpec)
KQ_REGISTER_CLASS(XQCollectionsDataSourceManagerConfiguration)
KQ_REGISTER_CLASS(XQAlbumListViewController)

std::shared_ptr<XQAlbumListViewControllerSpec> XQAlbumListViewControllerSpec::init() {
    return std::shared_ptr<XQAlbumListViewControllerSpec>(new XQAlbumListViewControllerSpec());
}

std::shared_ptr<XQAlbumListViewControllerPhoneImagePickerSpec> XQAlbumListViewControllerPhoneImagePickerSpec::init() {
    auto listSpec = std::shared_ptr<XQAlbumListViewControllerPhoneImagePickerSpec>(new XQAlbumListViewControllerPhoneImagePickerSpec());
    // These replace the base spec's defaults, which are both true.
    listSpec->showsSharedAlbums = false;
    listSpec->allowsEditing = false;
    return listSpec;
}

std::shared_ptr<XQCollectionsDataSourceManagerConfiguration>
XQCollectionsDataSourceManagerConfiguration::initWithCollectionListCollectionsFetchResultIsRootFolder(
    PXCollectionListRef collectionList, PXFetchResultRef collectionsFetchResult, bool isRootFolder) {
    auto configuration = std::shared_ptr<XQCollectionsDataSourceManagerConfiguration>(new XQCollectionsDataSourceManagerConfiguration());
    configuration->collectionList_ = std::move(collectionList);
    configuration->collectionsFetchResult_ = std::move(collectionsFetchResult);
    configuration->isRootFolder_ = isRootFolder;
    return configuration;
}

size_t XQImageCountOfCollection(const PXCollection& collection) {
    // A collection that is not an asset collection has no assets to fetch here, so it counts as 0.
    auto album = dynamic_cast<const PXAssetCollection*>(&collection);
    if (!album) return 0;
    auto options = PXFetchOptions::init();
    options->predicate = KQPredicate::predicateWithFormat("mediaType = %ld", {static_cast<int64_t>(PXAssetMediaType::Image)});
    options->includeHiddenAssets = false;
    // Only the count is used and the result is then dropped, so there is nothing to compare later
    // changes with.
    options->wantsIncrementalChangeDetails = false;
    return PXAsset::fetchAssetsInAssetCollectionOptions(*album, options)->count();
}

std::shared_ptr<XQAlbumListViewController> XQAlbumListViewController::initWithSpecIsRootSharedAlbumList(
    std::shared_ptr<XQAlbumListViewControllerSpec> listSpec, bool isRootSharedAlbumList) {
    auto list = std::shared_ptr<XQAlbumListViewController>(new XQAlbumListViewController());
    // Set-up is kept apart from construction in a protected method, so a subclass can create its
    // own type and still run the same steps.
    list->_initWithSpecIsRootSharedAlbumList(std::move(listSpec), isRootSharedAlbumList);
    return list;
}

void XQAlbumListViewController::_initWithSpecIsRootSharedAlbumList(std::shared_ptr<XQAlbumListViewControllerSpec> listSpec,
                                                                   bool isRootSharedAlbumList) {
    listSpec_ = std::move(listSpec);
    isRootSharedAlbumList_ = isRootSharedAlbumList;
}

void XQAlbumListViewController::loadView() {
    table_ = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 568), UXTableViewStyle::Grouped);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // form a cycle and keep both alive.
    table_->setDataSource(kq::weakAs<UXTableViewDataSource>(this));
    table_->setDelegate(kq::weakAs<UXTableViewDelegate>(this));
    table_->setBackgroundColor(XQInterfaceManager::currentTheme()->albumListBackgroundColor());
    setView(table_);
}

const std::shared_ptr<UXTableView>& XQAlbumListViewController::table() {
    // Forces the view to load first, because the table does not exist until loadView has run.
    loadViewIfNeeded();
    return table_;
}

void XQAlbumListViewController::setDataSourceManagerConfiguration(XQCollectionsDataSourceManagerConfigurationRef configuration) {
    configuration_ = std::move(configuration);
    reloadContentView();
}

void XQAlbumListViewController::reloadContentView() {
    // Before the view loads there is no table to refresh.
    if (table_) table_->reloadData();
}

PXCollectionRef XQAlbumListViewController::collectionAtIndexPath(UXIndexPath path) const {
    // Rows of the extra section end here too, so a null result means either "not an album row" or
    // "no such album"; callers tell the two apart by the section.
    if (path.section != XQAlbumListAlbumsSection || !configuration_ || !configuration_->collectionList()) return nullptr;
    const auto& collections = configuration_->collectionList()->collections();
    if (path.row < 0 || static_cast<size_t>(path.row) >= collections.size()) return nullptr;
    return collections[static_cast<size_t>(path.row)];
}

std::vector<std::string> XQAlbumListViewController::extraItems() {
    // The order here decides the row numbers, and items that are switched off leave no gap:
    // without the aggregate item, "All Photos" moves from row 1 to row 0. The row count and the
    // cells both use this list, so they agree as long as the switches do not change between calls.
    std::vector<std::string> items;
    if (_shouldShowAggregateItem()) items.push_back("Aggregate");
    if (shouldShowAllPhotosItem()) items.push_back("All Photos");
    if (showAddNewAlbumPlaceholder()) items.push_back("New Album");
    return items;
}

// The second section disappears when it would be empty.
int64_t XQAlbumListViewController::numberOfSectionsInTableView(UXTableView&) { return extraItems().empty() ? 1 : 2; }

int64_t XQAlbumListViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (section == XQAlbumListAlbumsSection)
        return configuration_ && configuration_->collectionList()
                   ? static_cast<int64_t>(configuration_->collectionList()->collections().size())
                   : 0;
    return static_cast<int64_t>(extraItems().size());
}

std::shared_ptr<UXTableViewCell> XQAlbumListViewController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "XQAlbumListCell");
    auto theme = XQInterfaceManager::currentTheme();
    theme->configureAlbumListTitleLabelAsOpaque(*cell->textLabel(), true);
    if (auto collection = collectionAtIndexPath(path)) {
        cell->setText(collection->localizedTitle());
        // The images are counted by a new fetch each time an album cell is built.
        cell->setDetailText(KQFormat("%lu", static_cast<unsigned long>(XQImageCountOfCollection(*collection))));
    } else if (path.section != XQAlbumListAlbumsSection) {
        auto items = extraItems();
        // A row past the end of the items keeps its cell but gets no text, as does an album row
        // whose collection is gone.
        if (path.row >= 0 && static_cast<size_t>(path.row) < items.size()) cell->setText(items[static_cast<size_t>(path.row)]);
    }
    return cell;
}
