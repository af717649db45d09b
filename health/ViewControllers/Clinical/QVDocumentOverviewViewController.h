#pragma once

// Clinical documents: the list provider of every CDA document (newest
// first, without document data), and the documents summary page with the newest
// three, the show-all row with the total count, the sources and access row,
// the recommended apps while there are any, and the type's description.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/DataLists/QVSampleListDataProvider.h"
#include "health/ViewControllers/Sources/QVAppSwooshTableViewCell.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/storeservices/KQStoreProductViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTableViewHighlighting.h"

inline constexpr int64_t QVClinicalDocumentsDisplayTypeIdentifier = 87;
inline constexpr double QVDocumentRowHeight = 114.0;

class QVDocumentListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVDocumentListDataProvider, QVSampleListDataProvider)

public:
    static std::shared_ptr<QVDocumentListDataProvider> initWithDisplayTypeProfile(std::shared_ptr<const XJDisplayType> displayType,
                                                                                   const std::shared_ptr<QVProfile>& profile);
    // The dispatch makes this provider by name.
    static void registerClass();

    std::vector<XJSampleTypeRef> sampleTypes() override;
    std::string titleForSection(uint64_t section) override;
    int64_t cellStyle() const override { return QVDataListCellStyleCustom; }
    double customCellHeight() const override;
    double customEstimatedCellHeight() const override { return QVDocumentRowHeight; }
    std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>& object,
                                                                          UXIndexPath indexPath, UXTableView& tableView) override;
    // Document summaries only; the batch of every call is kept, the last one's included.
    XJQueryRef createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(const XJSampleTypeRef& type, KQOptionalPredicate predicate,
                                                                                   int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
                                                                                   XJSampleQuery::ResultsHandler handler) override;
    // Gathers a document query's batches and hands them over once, when it is
    // done; the batch of the call that says done is kept too.
    using CollectedHandler =
        std::function<void(const std::shared_ptr<XJDocumentQuery>&, std::optional<std::vector<XJSampleRef>>, KQErrorRef)>;
    static XJDocumentQuery::BatchHandler _documentBatchCollector(CollectedHandler done);
    // Replaces samples reported without their summary by complete ones.
    void refineSamplesWithCompletion(RefineCompletion completion) override;

protected:
    QVDocumentListDataProvider() = default;
};

// Section kinds and report row kinds of the documents summary page.
inline constexpr int64_t QVDocumentSectionReports = 0, QVDocumentSectionApps = 1, QVDocumentSectionDescription = 2;
inline constexpr int64_t QVDocumentRowDocument = 0, QVDocumentRowShowAll = 1, QVDocumentRowAccess = 2;

class QVDocumentOverviewViewController : public XJTableViewController,
                                         public UXTableViewHighlightDelegate,
                                         public QVAppSwooshTableViewCellDelegate,
                                         public KQStoreProductViewControllerDelegate,
                                         public QVUserActivityResponder {
    KQ_CLASS(QVDocumentOverviewViewController, XJTableViewController)

public:
    // One or two display types, the first the clinical documents'; the category is not kept.
    static std::shared_ptr<QVDocumentOverviewViewController> initWithDisplayTypesProfileTitleCategory(
        const std::vector<XJDisplayTypeRef>& displayTypes, std::shared_ptr<QVProfile> profile, const std::string& title,
        const XJDisplayCategoryRef& category);
    static void registerClass();
    ~QVDocumentOverviewViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void _recomputeTotalReportCount();
    void _reloadAllData();
    bool _shouldShowAppsRow() const;
    void _handleAppSectionVisibility();
    void _startRecommendedAppsEngine();
    void _installSections();
    UXFontRef bodyFont();

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    double tableViewHeightForFooterInSection(UXTableView& table, int64_t section);
    // The table asks under its own name.
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView& table, int64_t section) override {
        return tableViewHeightForFooterInSection(table, section);
    }
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell& cell, int64_t storeID) override;
    void productViewControllerDidFinish(KQStoreProductViewController& controller) override;
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<QVDocumentListDataProvider>& dataProvider() const { return dataProvider_; }
    const std::vector<int64_t>& sectionTypes() const { return sectionTypes_; }
    const std::vector<int64_t>& reportRowTypes() const { return reportRowTypes_; }
    const std::shared_ptr<QVAppSwooshTableViewCell>& recommendedAppsCell() const { return appsCell_; }
    int64_t totalReportCount() const { return totalReportCount_; }

protected:
    QVDocumentOverviewViewController() = default;

private:
    std::shared_ptr<QVDocumentOverviewViewController> self();
    void push(const std::shared_ptr<UXViewController>& page);
    XJDisplayTypeRef displayType_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<QVDocumentListDataProvider> dataProvider_;
    std::vector<int64_t> sectionTypes_;
    std::vector<int64_t> reportRowTypes_;
    std::shared_ptr<QVAppSwooshTableViewCell> appsCell_;
    int64_t totalReportCount_ = 0;
    UXFontRef bodyFont_;
    std::vector<KQObserverToken> observers_;
};
