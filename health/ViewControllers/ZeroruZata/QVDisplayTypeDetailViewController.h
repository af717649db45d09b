#pragma once

// The page of one display type: its chart, then the action rows (add to
// favourites, show all data, data sources and access, unit), the recommended
// apps and the description. The sections are built once when the view loads;
// afterwards only the apps section comes and goes. Rows are named by the
// reuse identifier of the cell class that shows them. Portrait only; main thread.

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/QVSourceOrderController.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Sources/QVAppSwooshTableViewCell.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/storeservices/KQStoreProductViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXInterfaceOrientationMask.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;

// The add-data form of a type, presented from `presenter` in its own navigation
// with activity recording off until it has appeared; `willShow` sees the form
// first. Nil when the type has no form.
std::shared_ptr<UXViewController> QVPresentAddDataForm(UXViewController& presenter, const XJDisplayTypeRef& displayType,
                                                       const std::shared_ptr<QVProfile>& profile,
                                                       const std::function<void(const std::shared_ptr<UXViewController>&)>& willShow);

// The action number of a page opened from this one: 1 the add-data form, 2 the data list.
inline constexpr const char QVDisplayActionActivityKey[] = "_DisplayActionActivityKey";

class QVDisplayTypeDetailViewController : public XJTableViewController,
                                          public QVAppSwooshTableViewCellDelegate,
                                          public QVSourceOrderObserver,
                                          public QVUserActivityResponder,
                                          public KQStoreProductViewControllerDelegate,
                                          public UXInterfaceOrientationSource {
    KQ_CLASS(QVDisplayTypeDetailViewController, XJTableViewController)
public:
    using Sections = std::vector<std::vector<std::string>>;
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

    static std::shared_ptr<QVDisplayTypeDetailViewController> initWithDisplayTypeDisplayCategoryProfileDisplayDate(
        XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVProfile> profile,
        std::optional<KQDate> displayDate);
    // Unavailable: raise KQInvalidArgumentException.
    static std::shared_ptr<QVDisplayTypeDetailViewController> initWithStyle(UXTableViewStyle style);
    static std::shared_ptr<QVDisplayTypeDetailViewController> initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>);
    // Registers the factory the display-type dispatch calls for this class.
    static void registerClass();
    ~QVDisplayTypeDetailViewController() override;

    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const XJDisplayCategoryRef& displayCategory() const { return displayCategory_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::vector<XJUnitRef>& availableUnits() const { return availableUnits_; }
    Sections& sections() { return sections_; }
    const std::shared_ptr<UXViewController>& interactiveChartViewController() const { return chart_; }
    XJTimeScope appliedTimeScope() const { return appliedTimeScope_; }
    UXFontRef bodyFont();

    void calculateSections();
    void addSectionWithItems(const std::vector<std::string>& items);
    void addSectionWithItem(const std::string& item) { addSectionWithItems({item}); }
    int64_t findAppsSectionLocation() const;
    void updateAppsSectionIfNecessary();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(sections_.size()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    // The toolkit's tables ask no header height; the page answers it for its layout.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override;
    bool _sectionLeadsWithChart(int64_t section) const;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // ---- apps, store sheet, source order
    void appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell& cell, int64_t storeID) override;
    void productViewControllerDidFinish(KQStoreProductViewController& controller) override;
    void sourceOrderUpdatedWithOrderDataType(const std::vector<XJSourceRef>&, const XJObjectTypeRef&) override {}

    // ---- user activity
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

    std::shared_ptr<UXViewController> _showAddDataVC();
    std::shared_ptr<UXViewController> _showAllDataVC();
    bool _canSelectUnitsRow() const { return availableUnits_.size() > 1; }
    bool _shouldShowUnitsRow() const { return !availableUnits_.empty() && !_selectedUnitCellText().empty(); }
    bool _shouldShowAppsRow() const;
    std::string _selectedUnitCellText() const;
    void _showAppsRowIfNecessary(const KQNotification& notification);
    void _loadStoreData();

protected:
    QVDisplayTypeDetailViewController() = default;
    // For subclasses: the receiver is already held by a shared pointer.
    void _initWithDisplayTypeDisplayCategoryProfileDisplayDate(XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory,
                                                               std::shared_ptr<QVProfile> profile, std::optional<KQDate> displayDate);

private:
    void _configureCellForTableView(UXTableViewCell& cell, UXTableView& table);
    void _displayAppWithStoreID(int64_t storeID);
    void _addActivityForActionNewResponder(int64_t action, const std::shared_ptr<UXViewController>& page);
    void _reloadTable();

    XJDisplayTypeRef displayType_;
    XJDisplayCategoryRef displayCategory_;
    std::shared_ptr<QVProfile> profile_;
    std::vector<XJUnitRef> availableUnits_;
    Sections sections_;
    bool sectionsBuilt_ = false;
    UXFontRef bodyFont_;
    std::shared_ptr<UXViewController> chart_;
    XJTimeScope appliedTimeScope_ = XJTimeScopeDay;
    std::vector<KQObserverToken> observers_;
};
