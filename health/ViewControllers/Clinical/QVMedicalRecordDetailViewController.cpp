/*
 * Shows a single medical record as a grouped table whose layout comes entirely from a detail data
 * provider. The factory sets up the record, profile, provider, title and account before it hands
 * the page out, and the table callbacks rely on all of that being in place. Section and row
 * counts, and the items behind the cells, are passed straight through from the provider. When the
 * provider reports a change, the whole table is reloaded on the main queue. A tap in the source
 * data section pushes a second page with the record's raw text.
 */
#include "health/ViewControllers/Clinical/QVMedicalRecordDetailViewController.h"

#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordSourceDataViewController.h"
#include "health/Views/Clinical/QVMedicalRecordTableViewUtility.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVMedicalRecordDetailViewController)

std::shared_ptr<QVMedicalRecordDetailViewController> QVMedicalRecordDetailViewController::initWithProfileMedicalRecord(
    std::shared_ptr<QVProfile> profile, XJMedicalRecordRef record) {
    // The constructor is protected, so make_shared can't call it; this local subclass can, and the
    // result still converts to the page's own type.
    struct Made : QVMedicalRecordDetailViewController {};
    auto page = std::make_shared<Made>();
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->record_ = record;
    page->profile_ = profile;
    // The page hands itself over as delegate, which needs a shared pointer to it and so can't be
    // done in a constructor.
    page->provider_ = QVMedicalRecordDetailDataProvider::initWithHealthRecordsStoreMedicalRecordDelegate(
        profile->healthRecordsStore(), record, std::static_pointer_cast<QVMedicalRecordDetailDataProviderDelegate>(page));
    const auto displayable = QVMedicalRecordDisplayableForRecord(record);
    // A record without a title of its own falls back to its display string, so the bar never shows
    // the date alone.
    const std::string name = displayable->title().value_or(record->fallbackDisplayString());
    page->navigationItem()->setTitle(name + " " + record->sortDateDisplayStringWithPreferredForm(0));
    const auto source = record->sourceRevision().source;
    const auto sources = profile->clinicalSourcesDataProvider();
    page->account_ = sources->fetchAccountForRecordSource(source);
    // The owner is looked up only when an account was found; otherwise both stay null and the
    // cells are built without them.
    if (page->account_) page->accountOwner_ = sources->fetchAccountOwnerForSource(source);
    return page;
}

void QVMedicalRecordDetailViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto& table = *tableView();
    table.metrics().estimatedRowHeight = 44;
    table.metrics().automaticRowHeight = true;
    table.metrics().separatorStyle = 0;
    // An existing footer keeps its origin and width and only its height is replaced; without one,
    // the frame starts from zero.
    GRRect frame = table.tableFooterView() ? table.tableFooterView()->frame() : GRRect{};
    frame.size.height = QVMedicalRecordDetailFooterSpacing;
    table.setTableFooterView(UXView::initWithFrame(frame));
    QVMedicalRecordTableViewUtility::registerReuseIdentifiersWithTableView(table);
}

int64_t QVMedicalRecordDetailViewController::numberOfSectionsInTableView(UXTableView&) { return provider_->numberOfSections(); }

int64_t QVMedicalRecordDetailViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    return provider_->numberOfRowsForSection(section);
}

std::shared_ptr<UXTableViewCell> QVMedicalRecordDetailViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto item = provider_->displayItemForSectionRow(path.section, path.row);
    // A position the provider has no item for gets an empty item, because the cell builder takes a
    // reference and can't be given null.
    if (!item) item = QVMedicalRecordDisplayItem::init();
    return QVMedicalRecordTableViewUtility::medicalRecordCellWithTableViewDisplayItemClinicalAccountAccountOwnerClinicalDataSourcesProvider(
        table, *item, account_, accountOwner_, profile_->clinicalSourcesDataProvider());
}

// Headers and footers have no views, only one point of height each, so two neighbouring sections
// lie 1 + 1 = 2 points apart.
std::optional<double> QVMedicalRecordDetailViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) { return 1.0; }
double QVMedicalRecordDetailViewController::tableViewHeightForFooterInSection(UXTableView&, int64_t) { return 1.0; }
std::shared_ptr<UXView> QVMedicalRecordDetailViewController::tableViewViewForHeaderInSection(UXTableView&, int64_t) { return nullptr; }
std::shared_ptr<UXView> QVMedicalRecordDetailViewController::tableViewViewForFooterInSection(UXTableView&, int64_t) { return nullptr; }

bool QVMedicalRecordDetailViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return isSourceDataSection(path.section);
}

std::optional<UXIndexPath> QVMedicalRecordDetailViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Returning no path refuses the selection, so tableViewDidSelectRowAtIndexPath isn't reached
    // by touching an ordinary row.
    if (!isSourceDataSection(path.section)) return std::nullopt;
    return path;
}

void QVMedicalRecordDetailViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (!isSourceDataSection(path.section)) return;
    auto page = QVMedicalRecordSourceDataViewController::initWithProfileMedicalRecord(profile_, record_);
    // Outside a navigation controller the tap has no effect beyond the deselection.
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

void QVMedicalRecordDetailViewController::detailDataProviderHasDisplayItemUpdate(QVMedicalRecordDetailDataProvider&) {
    // The queued block holds the page weakly, so a pending reload neither keeps a closed page
    // alive nor touches it after it is gone.
    std::weak_ptr<QVMedicalRecordDetailViewController> weak = std::static_pointer_cast<QVMedicalRecordDetailViewController>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto page = weak.lock()) page->tableView()->reloadData();
    });
}
