#pragma once

// The base list provider of the data list page: every stored sample of one
// display type in one section, newest end date first, paged from the health
// store 200 at a time per sample type and kept current from the profile's
// update controller. Subclasses override the hooks (sample types, per-type
// predicate, text, query, refine). Also the delegate of the sample detail
// page, so a sample can open the list of its sub-samples. Main thread;
// observed changes arrive on the update controller's queue and are applied
// on the main queue.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJSortedSampleArray.h"

class QVProfile;
class XJDisplayType;

class _QVSampleListDataProviderPagingContext : public KQObject {
    KQ_CLASS(_QVSampleListDataProviderPagingContext, KQObject)
public:
    static std::shared_ptr<_QVSampleListDataProviderPagingContext> init();
    bool requiresPaging = true;
    bool fetchingData = false;
    bool isFetchingData() const { return fetchingData; }
    std::optional<KQDate> earliestProcessedSampleDate;
    XJQueryRef currentQuery;
    std::optional<KQDate> fetchUntilDate;

protected:
    _QVSampleListDataProviderPagingContext() = default;
};

class QVSampleListDataProvider : public KQObject,
                                 public QVDataListViewControllerDataProvider,
                                 public XJSampleTypeUpdateControllerObserver,
                                 public XJDataMetadataViewControllerDelegate {
    KQ_CLASS(QVSampleListDataProvider, KQObject)

public:
    static constexpr int64_t kPageLimit = 200;

    static std::shared_ptr<QVSampleListDataProvider> initWithDisplayTypeProfile(std::shared_ptr<const XJDisplayType> displayType,
                                                                                 const std::shared_ptr<QVProfile>& profile);

    const std::shared_ptr<XJSortedSampleArray>& samples() const { return samples_; }
    const std::shared_ptr<const XJDisplayType>& displayType() const { return displayType_; }
    std::shared_ptr<QVProfile> profile() const { return profile_.lock(); }
    // The running contexts (made on first need), for subclasses and tests.
    const std::map<std::string, std::shared_ptr<_QVSampleListDataProviderPagingContext>>& pagingContexts() const {
        return pagingContexts_;
    }

    // ---- hooks
    // The display type's sample type (none for a type without one).
    virtual std::vector<XJSampleTypeRef> sampleTypes();
    virtual KQOptionalPredicate predicateForType(const XJSampleTypeRef& type);
    virtual KQSortDescriptor _samplesSortDescriptor();
    virtual XJQueryRef createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
        const XJSampleTypeRef& type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
        XJSampleQuery::ResultsHandler handler);
    using RefineCompletion = std::function<void(std::optional<std::set<KQUUID>> remove, std::optional<std::vector<XJSampleRef>> add)>;
    virtual void refineSamplesWithCompletion(RefineCompletion completion);
    virtual void _callUpdateHandler();
    virtual KQDate queryDateForSelectedDate(const KQDate& date);

    // ---- list provider
    std::string titleForSection(uint64_t section) override;
    uint64_t numberOfObjectsForSection(uint64_t section) override;
    std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t index, uint64_t section) override;
    // Raises the missing-implementation report: every subclass supplies the text.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>& object) override;
    void customizeTableView(UXTableView&) override {}
    std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>& object,
                                                                          UXIndexPath indexPath, UXTableView& tableView) override;
    void startCollectingDataWithUpdateHandler(std::function<void()> handler) override;
    void stopCollectingData() override;
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore,
                                                              uint64_t options, Completion completion) override;
    void removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t section, bool* sectionRemoved) override;
    void deleteAllData() override { samples_->removeAllSamples(); }
    void viewControllerIsNearEndOfScreen() override { _requestNextPageOfData(); }
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath indexPath) override;
    std::optional<KQPredicate> defaultQueryPredicate() const override { return defaultQueryPredicate_; }
    void setDefaultQueryPredicate(std::optional<KQPredicate> predicate) override;
    int64_t cellStyle() const override { return QVDataListCellStyleValue; }
    uint64_t numberOfSections() const override { return 1; }
    bool textAdjustsFontSizeToFitWidth() const override { return true; }
    double customCellHeight() const override { return 0; }
    double customEstimatedCellHeight() const override { return 0; }
    std::optional<bool> canEditRowAtIndexPath(UXIndexPath indexPath) override;
    std::optional<bool> hasCompleteDataSet() const override;
    bool respondsToViewControllerWantsDataIncludingDate() const override { return true; }
    void viewControllerWantsDataIncludingDate(const KQDate& date) override { _jumpToDate(date); }
    // The same with no date: reset and page from now.
    void _jumpToDate(std::optional<KQDate> date);

    // ---- update controller
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController& controller,
                                                                          const XJObjectTypeRef& type,
                                                                          const std::vector<XJSampleRef>& samplesAdded,
                                                                          const std::vector<KQUUID>& objectsRemoved) override;

    // ---- sample detail page delegate
    std::shared_ptr<XJHealthStore> healthStore() override;
    std::shared_ptr<XJDisplayTypeController> displayTypeController() override;
    std::shared_ptr<XJUnitPreferenceController> unitController() override;
    KQOptionalPredicate defaultPredicateForSampleType(const XJSampleTypeRef& type) override;
    std::shared_ptr<UXViewController> viewControllerForSampleTypeSubSamplePredicateTitle(
        const XJSampleTypeRef& type, const KQOptionalPredicate& subSamplePredicate, const std::string& title) override;
    std::shared_ptr<UXViewController> accessViewControllerForSampleHealthStore(const XJSampleRef& sample,
                                                                               const std::shared_ptr<XJHealthStore>& store) override;
    bool shareDocumentUsingSample(const XJSampleRef& sample) override;

protected:
    QVSampleListDataProvider() = default;
    // The display type's sample type alone, none for a type without one.
    std::vector<XJSampleTypeRef> displayTypeSampleTypes() const;
    void _initWithDisplayTypeProfile(std::shared_ptr<const XJDisplayType> displayType, const std::shared_ptr<QVProfile>& profile);

private:
    std::shared_ptr<_QVSampleListDataProviderPagingContext> _pagingContextForSampleType(const XJSampleTypeRef& type);
    void _requestNextPageOfData();
    void _requestNextPageOfDataForSampleType(const XJSampleTypeRef& type);
    void _handleQueryResultsForSampleType(const XJSampleTypeRef& type, const std::optional<std::vector<XJSampleRef>>& results);
    std::set<KQUUID> _UUIDsForSamplesWithEndDate(const KQDate& date) const;
    void _resetAllData();
    void _stopRunningQueries();
    void _applyChanges(const std::vector<XJSampleRef>& added, const std::vector<KQUUID>& removed);

    std::map<std::string, std::shared_ptr<_QVSampleListDataProviderPagingContext>> pagingContexts_;
    std::shared_ptr<_XJFilter> defaultQueryPredicateFilter_;
    std::function<void()> updateCallback_;
    KQOptionalPredicate defaultQueryPredicate_;
    std::shared_ptr<const XJDisplayType> displayType_;
    std::weak_ptr<QVProfile> profile_;
    std::shared_ptr<XJSortedSampleArray> samples_;
    // Bumped by every reset, so a page that answers after one is dropped.
    uint64_t generation_ = 0;
};
