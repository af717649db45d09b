#pragma once

// The stored data pages of the Sources tab. The base shows which kinds of
// data the store holds for something, under the display categories, opens
// the samples of one kind and deletes it all after a confirmation; what it
// is about comes from the concrete pages: a source (an app or a device
// bundle), this phone, a watch, and a device without a source of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQPredicate.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXFont.h"

class QVProfile;

class QVStoredDataCategory : public KQObject {
    KQ_CLASS(QVStoredDataCategory, KQObject)
public:
    static std::shared_ptr<QVStoredDataCategory> init() { return std::shared_ptr<QVStoredDataCategory>(new QVStoredDataCategory()); }
    XJDisplayCategoryRef category;
    std::vector<XJDisplayTypeRef> displayTypes;

protected:
    QVStoredDataCategory() = default;
};
using QVStoredDataCategoryRef = std::shared_ptr<QVStoredDataCategory>;

class QVStoredDataCategoryTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVStoredDataCategoryTableViewCell, UXTableViewCell)
public:
    static std::shared_ptr<QVStoredDataCategoryTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string identifier);
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    // Shows the type's display name.
    void setDisplayType(XJDisplayTypeRef displayType);

protected:
    QVStoredDataCategoryTableViewCell() = default;

private:
    XJDisplayTypeRef displayType_;
};

inline constexpr const char QVStoredDataTypeCellIdentifier[] = "QVStoredDataByCategoryTableViewCell";
inline constexpr const char QVStoredDataDeleteAllCellIdentifier[] = "QVStoredDataByCategoryTableViewDeleteAllCell";
inline constexpr const char QVStoredDataWaitingCellIdentifier[] = "QVStoredDataByCategoryTableViewWaitingCellIdentifier";
inline constexpr const char QVStoredDataEmptyCellIdentifier[] = "QVStoredDataByCategoryTableViewEmptyCell";
// Shown on the page that is visible after a failed deletion (the stored data page has closed by then).
inline constexpr const char QVStoredDataDeleteFailedKey[] = "DELETE_ALL_DATA_FAILED";

class QVStoredDataByCategoryViewController : public XJTableViewController {
    KQ_CLASS(QVStoredDataByCategoryViewController, XJTableViewController)
public:
    ~QVStoredDataByCategoryViewController() override;
    void viewDidLoad() override;

    // ---- what the concrete page supplies. The base's predicate matches nothing.
    virtual KQPredicate storedDataPredicate();
    virtual std::string storedDataDisplayName();
    virtual bool shouldShowDeleteAllDataButton();
    virtual void deleteAllStoredData();

    void handleSamplesQueryResults(std::vector<XJSampleTypeRef> sampleTypes);
    static std::vector<QVStoredDataCategoryRef> reduceCategoriesForCapturedSampleTypes(const std::vector<XJSampleTypeRef>& sampleTypes);
    UXFontRef bodyFont();
    void selectSourceStoredDataTableViewCell(const QVStoredDataCategoryTableViewCell& cell);
    void presentDeleteConfirmation();

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const std::vector<XJSampleTypeRef>& capturedSampleTypes() const { return captured_; }
    const std::vector<QVStoredDataCategoryRef>& savedCategories() const { return categories_; }
    bool queryReturned() const { return queryReturned_; }

protected:
    QVStoredDataByCategoryViewController() = default;
    void _initStoredDataPage();
    // The privacy row of this phone's and a watch's page, and what it opens.
    std::shared_ptr<UXTableViewCell> _privacyCell(UXTableView& table, const char* identifier);
    void _openPrivacySettings(UXTableView& table, UXIndexPath path, const char* url);
    // The text size changed: the body font is made again at its next use.
    virtual void _contentSizeCategoryDidChange() { bodyFont_ = nullptr; }
    // What a tap on this cell does: open its type, or confirm the delete.
    void _selectCellAtIndexPath(UXTableView& table, const std::shared_ptr<UXTableViewCell>& cell, UXIndexPath path);
    // Logs the failure and tells the user on the page now visible.
    static void reportDeleteFailure(const std::weak_ptr<UXNavigationController>& navigation);
    // Where a failed deletion is shown: the navigation the page was popped from.
    std::weak_ptr<UXNavigationController> closedNavigation_;

private:
    std::shared_ptr<QVProfile> profile_;
    std::vector<XJSampleTypeRef> captured_;
    std::vector<QVStoredDataCategoryRef> categories_;
    bool queryReturned_ = false;
    UXFontRef bodyFont_;
    std::vector<KQObserverToken> observers_;
};

class QVSourceStoredDataViewController : public QVStoredDataByCategoryViewController {
    KQ_CLASS(QVSourceStoredDataViewController, QVStoredDataByCategoryViewController)
public:
    static std::shared_ptr<QVSourceStoredDataViewController> init();
    KQPredicate storedDataPredicate() override;
    std::string storedDataDisplayName() override;
    bool shouldShowDeleteAllDataButton() override;
    void deleteAllStoredData() override;
    void deleteSource();
    void deleteAllSourceData();
    bool sourceIsInstalled() const;
    bool sourceHasData() const { return !capturedSampleTypes().empty(); }
    const XJSourceRef& source() const { return source_; }
    void setSource(XJSourceRef source) { source_ = std::move(source); }

protected:
    QVSourceStoredDataViewController() = default;

private:
    XJSourceRef source_;
};

// This phone's source: a privacy row on top opens the phone's privacy settings.
inline constexpr const char QVLocalDevicePrivacySettingsURL[] = "settingshost:root=Privacy";

class QVLocalDeviceStoredDataViewController : public QVSourceStoredDataViewController {
    KQ_CLASS(QVLocalDeviceStoredDataViewController, QVSourceStoredDataViewController)
public:
    static std::shared_ptr<QVLocalDeviceStoredDataViewController> init();
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    QVLocalDeviceStoredDataViewController() = default;
};

// A watch's source: while the watch is paired a privacy row on top opens the
// watch's privacy settings; while it is not, a message header says so.
inline constexpr const char QVWatchPrivacySettingsURL[] = "zizazi:root=PRIVACY_ID";

class QVWatchStoredDataViewController : public QVSourceStoredDataViewController {
    KQ_CLASS(QVWatchStoredDataViewController, QVSourceStoredDataViewController)
public:
    static std::shared_ptr<QVWatchStoredDataViewController> init();
    void viewWillAppear(bool animated) override;
    void updateTableHeaderViewForUnpairedWatch();
    void handlePairedDevicesSnapshot(const std::shared_ptr<const class XJVeskaSyncPairedDevicesSnapshot>& snapshot);
    void addUnpairedWatchHeaderView();
    void _updateFont();
    // The unpaired message takes the new text size and the header is laid out again.
    void _contentSizeCategoryDidChange() override;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    bool watchPaired() const { return watchPaired_; }
    void setWatchPaired(bool paired) { watchPaired_ = paired; }
    const std::shared_ptr<class UXLabel>& messageLabel() const { return messageLabel_; }

protected:
    QVWatchStoredDataViewController() = default;

private:
    bool watchPaired_ = false;
    std::shared_ptr<class UXLabel> messageLabel_;
};

class QVDeviceStoredDataViewController : public QVStoredDataByCategoryViewController {
    KQ_CLASS(QVDeviceStoredDataViewController, QVStoredDataByCategoryViewController)
public:
    static std::shared_ptr<QVDeviceStoredDataViewController> initWithStyle(UXTableViewStyle style);
    KQPredicate storedDataPredicate() override;
    std::string storedDataDisplayName() override;
    bool shouldShowDeleteAllDataButton() override { return !capturedSampleTypes().empty(); }
    void deleteAllStoredData() override;
    const XJDeviceRef& device() const { return device_; }
    void setDevice(XJDeviceRef device) { device_ = std::move(device); }
    const std::optional<std::string>& displayName() const { return displayName_; }
    void setDisplayName(std::optional<std::string> name) { displayName_ = std::move(name); }

protected:
    QVDeviceStoredDataViewController() = default;

private:
    XJDeviceRef device_;
    std::optional<std::string> displayName_;
};
