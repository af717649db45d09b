#pragma once

// The photos interface's album list: a grouped table whose first section
// (XQAlbumListAlbumsSection) lists the collections of its data-source
// manager configuration, one cell each (title, image count), styled by the
// current theme. A second section holds the aggregate, all-photos and
// new-album items unless the subclass turns them off.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/photosinterface/XQInterfaceTheme.h"
#include "platform/stores/photos/PXFetch.h"
#include "platform/stores/photos/PXObject.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

inline constexpr int64_t XQAlbumListAlbumsSection = 0;

// What kind of album list to show.
class XQAlbumListViewControllerSpec : public KQObject {
    KQ_CLASS(XQAlbumListViewControllerSpec, KQObject)

public:
    static std::shared_ptr<XQAlbumListViewControllerSpec> init();
    bool showsSharedAlbums = true;
    bool allowsEditing = true;

protected:
    XQAlbumListViewControllerSpec() = default;
};

// How the album list of an image picker on a phone looks: picking only.
class XQAlbumListViewControllerPhoneImagePickerSpec : public XQAlbumListViewControllerSpec {
    KQ_CLASS(XQAlbumListViewControllerPhoneImagePickerSpec, XQAlbumListViewControllerSpec)

public:
    static std::shared_ptr<XQAlbumListViewControllerPhoneImagePickerSpec> init();

protected:
    XQAlbumListViewControllerPhoneImagePickerSpec() = default;
};

// Which collections an album list shows.
class XQCollectionsDataSourceManagerConfiguration : public KQObject {
    KQ_CLASS(XQCollectionsDataSourceManagerConfiguration, KQObject)

public:
    static std::shared_ptr<XQCollectionsDataSourceManagerConfiguration> initWithCollectionListCollectionsFetchResultIsRootFolder(
        PXCollectionListRef collectionList, PXFetchResultRef collectionsFetchResult, bool isRootFolder);
    const PXCollectionListRef& collectionList() const { return collectionList_; }
    // A list rebuilt by its owner, shown at the next reload.
    void setCollectionList(PXCollectionListRef list) { collectionList_ = std::move(list); }
    const PXFetchResultRef& collectionsFetchResult() const { return collectionsFetchResult_; }
    bool isRootFolder() const { return isRootFolder_; }

protected:
    XQCollectionsDataSourceManagerConfiguration() = default;

private:
    PXCollectionListRef collectionList_;
    PXFetchResultRef collectionsFetchResult_;
    bool isRootFolder_ = false;
};
using XQCollectionsDataSourceManagerConfigurationRef = std::shared_ptr<XQCollectionsDataSourceManagerConfiguration>;

// The number of images (media type 1) of a collection, hidden ones left out.
size_t XQImageCountOfCollection(const PXCollection& collection);

class XQAlbumListViewController : public UXViewController, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(XQAlbumListViewController, UXViewController)

public:
    static std::shared_ptr<XQAlbumListViewController> initWithSpecIsRootSharedAlbumList(
        std::shared_ptr<XQAlbumListViewControllerSpec> listSpec, bool isRootSharedAlbumList);

    const std::shared_ptr<XQAlbumListViewControllerSpec>& listSpec() const { return listSpec_; }
    bool isRootSharedAlbumList() const { return isRootSharedAlbumList_; }
    const XQCollectionsDataSourceManagerConfigurationRef& dataSourceManagerConfiguration() const { return configuration_; }
    void setDataSourceManagerConfiguration(XQCollectionsDataSourceManagerConfigurationRef configuration);
    // The collection a row of the albums section shows.
    PXCollectionRef collectionAtIndexPath(UXIndexPath path) const;
    void reloadContentView();
    const std::shared_ptr<UXTableView>& table();

    virtual bool shouldShowAllPhotosItem() { return true; }
    virtual bool showAddNewAlbumPlaceholder() { return true; }
    virtual bool _shouldShowAggregateItem() { return true; }

    void loadView() override;
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath) override { return false; }

protected:
    XQAlbumListViewController() = default;
    void _initWithSpecIsRootSharedAlbumList(std::shared_ptr<XQAlbumListViewControllerSpec> listSpec, bool isRootSharedAlbumList);

private:
    std::vector<std::string> extraItems();

    std::shared_ptr<XQAlbumListViewControllerSpec> listSpec_;
    bool isRootSharedAlbumList_ = false;
    XQCollectionsDataSourceManagerConfigurationRef configuration_;
    std::shared_ptr<UXTableView> table_;
};
