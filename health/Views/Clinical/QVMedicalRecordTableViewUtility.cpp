#include "health/Views/Clinical/QVMedicalRecordTableViewUtility.h"

#include "health/Views/Clinical/QVMedicalRecordTimelineCells.h"
#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"

KQ_REGISTER_CLASS(QVMedicalRecordTableViewUtility)

namespace {

template <class Cell>
void registerCell(UXTableView& table) {
    table.registerCellFactoryForCellReuseIdentifier([](const std::string&) { return Cell::init(); }, Cell::defaultReuseIdentifier());
}

template <class Cell>
std::shared_ptr<Cell> dequeue(UXTableView& table) {
    return std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(Cell::defaultReuseIdentifier()));
}

// The steps most rows share: placement, separator insets, extra top padding
// and separator dash style, each only where the row takes it.
struct Steps {
    const QVMedicalRecordDisplayItem& item;
    void placement(QVMedicalRecordGroupableCell& cell) const { cell.setIntendedPlacement(item.placement); }
    void insets(QVMedicalRecordGroupableCell& cell) const { cell.setSeparatorInsets(item.separatorInsets); }
    void padding(QVMedicalRecordGroupableCell& cell) const { cell.setExtraTopPadding(item.extraTopPadding); }
    void dash(QVMedicalRecordGroupableCell& cell) const { cell.setSeparatorDashStyleHidden(item.separatorStyle, item.separatorHidden); }
    void insetsPaddingDash(QVMedicalRecordGroupableCell& cell) const {
        insets(cell);
        padding(cell);
        dash(cell);
    }
};

std::shared_ptr<UXTableViewCell> errorCell() { return XJErrorTableViewCell::initWithClassName("QVMedicalRecordTableViewUtility"); }

}  // namespace

const std::vector<std::string>& QVMedicalRecordTableViewUtility::_cellReuseIdentifiers() {
    static const std::vector<std::string> identifiers = {
        "Cell",
        QVMedicalRecordCategorySectionHeaderCell::defaultReuseIdentifier(),
        QVMedicalRecordCategoryMinimizedSectionHeaderCell::defaultReuseIdentifier(),
        QVMedicalRecordReferenceRangeViewCell::defaultReuseIdentifier(),
        QVMedicalRecordBrandCell::defaultReuseIdentifier(),
        QVMedicalRecordStandaloneCell::defaultReuseIdentifier(),
        QVMedicalRecordSectionHeaderCell::defaultReuseIdentifier(),
        QVMedicalRecordTimelineProviderTitleCell::defaultReuseIdentifier(),
        QVMedicalRecordTimelineContentDetailCell::defaultReuseIdentifier(),
        QVMedicalRecordTimelineContentSubtitleCell::defaultReuseIdentifier(),
        QVMedicalRecordTimelineValueCell::defaultReuseIdentifier(),
        QVMedicalRecordTimelinePanelTitleCell::defaultReuseIdentifier(),
        QVMedicalRecordTimelineAppendixCell::defaultReuseIdentifier(),
        QVMedicalRecordDetailTitleCell::defaultReuseIdentifier(),
        QVMedicalRecordDetailSubtitleCell::defaultReuseIdentifier(),
    };
    return identifiers;
}

void QVMedicalRecordTableViewUtility::registerReuseIdentifiersWithTableView(UXTableView& table) {
    table.registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& identifier) { return QVMedicalRecordTimelineHeaderView::initWithReuseIdentifier(identifier); },
        QVMedicalRecordTimelineHeaderView::defaultReuseIdentifier());
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        "Cell");
    registerCell<QVMedicalRecordCategorySectionHeaderCell>(table);
    registerCell<QVMedicalRecordCategoryMinimizedSectionHeaderCell>(table);
    registerCell<QVMedicalRecordReferenceRangeViewCell>(table);
    registerCell<QVMedicalRecordBrandCell>(table);
    registerCell<QVMedicalRecordStandaloneCell>(table);
    registerCell<QVMedicalRecordSectionHeaderCell>(table);
    registerCell<QVMedicalRecordTimelineProviderTitleCell>(table);
    registerCell<QVMedicalRecordTimelineContentDetailCell>(table);
    registerCell<QVMedicalRecordTimelineContentSubtitleCell>(table);
    registerCell<QVMedicalRecordTimelineValueCell>(table);
    registerCell<QVMedicalRecordTimelinePanelTitleCell>(table);
    registerCell<QVMedicalRecordTimelineAppendixCell>(table);
    registerCell<QVMedicalRecordDetailTitleCell>(table);
    registerCell<QVMedicalRecordDetailSubtitleCell>(table);
}

std::shared_ptr<UXTableViewCell>
QVMedicalRecordTableViewUtility::medicalRecordCellWithTableViewDisplayItemClinicalAccountAccountOwnerClinicalDataSourcesProvider(
    UXTableView& table, const QVMedicalRecordDisplayItem& item, const XJClinicalAccountRef& account, const XJAccountOwnerRef& accountOwner,
    const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    const Steps steps{item};
    switch (item.displayItemType) {
        case 1: {
            auto cell = dequeue<QVMedicalRecordTimelineProviderTitleCell>(table);
            if (!cell) break;
            cell->setIntendedPlacement(QVMedicalRecordCellPlacementFloating);
            auto brandable = std::dynamic_pointer_cast<const XJClinicalBrandable>(item.brandableObject);
            cell->setTitle(QVBrandableTitle(brandable));
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 2: {
            auto cell = dequeue<QVMedicalRecordCategorySectionHeaderCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            cell->setImage(item.image);
            steps.insets(*cell);
            steps.padding(*cell);
            cell->setGradient(XJGradientForMetricColors(item.metricColors));
            steps.dash(*cell);
            return cell;
        }
        case 3: {
            auto cell = dequeue<QVMedicalRecordCategoryMinimizedSectionHeaderCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            steps.insets(*cell);
            steps.padding(*cell);
            cell->setGradient(XJGradientForMetricColors(item.metricColors));
            steps.dash(*cell);
            return cell;
        }
        case 4: {
            auto cell = dequeue<QVMedicalRecordTimelineContentDetailCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setContent(item.title);
            cell->setContentDetail(item.subtitle);
            cell->setContentValue(item.valueString);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 5: {
            auto cell = dequeue<QVMedicalRecordTimelineContentSubtitleCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            cell->setSubtitle(item.subtitle);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 6: {
            auto cell = dequeue<QVMedicalRecordTimelineValueCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            cell->setValueUnit(item.valueString, item.subtitle);
            steps.insets(*cell);
            steps.dash(*cell);
            return cell;
        }
        case 7: {
            auto cell = dequeue<QVMedicalRecordReferenceRangeViewCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setValueInRange(item.chartValueWithRange);
            steps.insets(*cell);
            steps.dash(*cell);
            return cell;
        }
        case 8: {
            auto cell = dequeue<QVMedicalRecordTimelineAppendixCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 9: {
            auto cell = dequeue<QVMedicalRecordTimelinePanelTitleCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            cell->setCategoryColor(item.backgroundColor);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 10: {
            auto cell = dequeue<QVMedicalRecordSectionHeaderCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 11: {
            auto cell = dequeue<QVMedicalRecordBrandCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            steps.insets(*cell);
            steps.padding(*cell);
            if (!account || !provider) break;
            cell->setBrandableDataProvider(account, provider);
            cell->brandDetailLabel()->setText(QVClinicalSourcesDataProvider::nameAndFormattedBirthDateForAccountOwner(accountOwner));
            cell->_updateLabelVisibility();
            return cell;
        }
        case 12: {
            auto cell = dequeue<QVMedicalRecordStandaloneCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            steps.insets(*cell);
            steps.padding(*cell);
            return cell;
        }
        case 13: {
            auto cell = dequeue<QVMedicalRecordDetailTitleCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            cell->setDateSubtitle(item.subtitle);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        case 14: {
            auto cell = dequeue<QVMedicalRecordDetailSubtitleCell>(table);
            if (!cell) break;
            steps.placement(*cell);
            cell->setTitle(item.title);
            cell->setSubtitle(item.subtitle);
            steps.insetsPaddingDash(*cell);
            return cell;
        }
        default: break;
    }
    return errorCell();
}
