/*
 * Builds table rows from display items: the item's numeric type picks a cell class and a small
 * fill function, and one shared template dequeues the cell, places it, fills it and applies the
 * separator and padding steps. A single list of cell classes supplies both the identifiers and the
 * registrations, so the two stay in step. A table has to be registered before rows are asked for,
 * because each row is dequeued under its class's identifier. An unknown type, a failed dequeue and
 * a refused fill all end in the error cell.
 */
#include "health/Views/Clinical/QVMedicalRecordTableViewUtility.h"

#include "health/Views/Clinical/QVMedicalRecordTimelineCells.h"
#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"

KQ_REGISTER_CLASS(QVMedicalRecordTableViewUtility)

namespace {

// Every row cell the utility makes, once: its reuse identifiers follow the plain "Cell".
template <class... Cells>
struct CellList {
    // The pack expands in list order after "Cell", so the 14 classes listed below give 15
    // identifiers.
    static std::vector<std::string> identifiers() { return {"Cell", Cells::defaultReuseIdentifier()...}; }
    // A comma fold makes one registration for each class, in list order. The factory ignores the
    // identifier it is handed and calls init(), so the class itself is responsible for carrying
    // its default identifier.
    static void registerWith(UXTableView& table) {
        (table.registerCellFactoryForCellReuseIdentifier([](const std::string&) { return Cells::init(); },
                                                          Cells::defaultReuseIdentifier()),
         ...);
    }
};
using RowCells = CellList<
    QVMedicalRecordCategorySectionHeaderCell,
    QVMedicalRecordCategoryMinimizedSectionHeaderCell,
    QVMedicalRecordReferenceRangeViewCell,
    QVMedicalRecordBrandCell,
    QVMedicalRecordStandaloneCell,
    QVMedicalRecordSectionHeaderCell,
    QVMedicalRecordTimelineProviderTitleCell,
    QVMedicalRecordTimelineContentDetailCell,
    QVMedicalRecordTimelineContentSubtitleCell,
    QVMedicalRecordTimelineValueCell,
    QVMedicalRecordTimelinePanelTitleCell,
    QVMedicalRecordTimelineAppendixCell,
    QVMedicalRecordDetailTitleCell,
    QVMedicalRecordDetailSubtitleCell>;

// Null when the table gives no cell or gives one of another class; row() turns that into the error
// cell. A class used here has to be in RowCells, or nothing in this utility registers its
// identifier.
template <class Cell>
std::shared_ptr<Cell> dequeue(UXTableView& table) {
    return std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(Cell::defaultReuseIdentifier()));
}

// Made anew on each call and not taken from the table's reuse queue.
std::shared_ptr<UXTableViewCell> errorCell() { return XJErrorTableViewCell::initWithClassName("QVMedicalRecordTableViewUtility"); }

// The steps rows share after their own content: separator insets, extra top padding and the
// separator's dash style, each only where the row takes it. `OwnPlacement`: the row places itself, and
// the item's placement is never applied (another placement's corners and padding would stay on it).
enum RowSteps : unsigned { Insets = 1, Padding = 2, Dash = 4, AllSteps = Insets | Padding | Dash, OwnPlacement = 8 };

// Dequeues the row's cell, places it as the item says, lets `fill` set its content (false: the
// row cannot be shown) and applies `steps`; a row that cannot be made is the error cell.
template <class Cell, class Fill>
std::shared_ptr<UXTableViewCell> row(UXTableView& table, const QVMedicalRecordDisplayItem& item, unsigned steps, Fill&& fill) {
    auto cell = dequeue<Cell>(table);
    if (!cell) return errorCell();
    // AllSteps | OwnPlacement is 7 | 8 = 15, so all three later steps still run and only this line
    // is skipped.
    if (!(steps & OwnPlacement)) cell->setIntendedPlacement(item.placement);
    // By now the cell is dequeued and may be placed. If the fill refuses, that cell is dropped and
    // none of the steps below run.
    if (!fill(*cell)) return errorCell();
    // A step whose bit is off leaves the property as the dequeued cell has it. For example Insets
    // | Dash is 1 | 4 = 5, and 5 & Padding (2) is 0, so the extra top padding is not touched.
    if (steps & Insets) cell->setSeparatorInsets(item.separatorInsets);
    if (steps & Padding) cell->setExtraTopPadding(item.extraTopPadding);
    if (steps & Dash) cell->setSeparatorDashStyleHidden(item.separatorStyle, item.separatorHidden);
    return cell;
}

}  // namespace

const std::vector<std::string>& QVMedicalRecordTableViewUtility::_cellReuseIdentifiers() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> identifiers = RowCells::identifiers();
    return identifiers;
}

// Call once the table exists and before its first row is built. The header and the plain cell pass
// the identifier on to their initialisers, unlike the factories in RowCells.
void QVMedicalRecordTableViewUtility::registerReuseIdentifiersWithTableView(UXTableView& table) {
    table.registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& identifier) { return QVMedicalRecordTimelineHeaderView::initWithReuseIdentifier(identifier); },
        QVMedicalRecordTimelineHeaderView::defaultReuseIdentifier());
    // The plain cell is not in RowCells, so it needs its own registration; its name matches the
    // first entry that identifiers() puts in front of the list.
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        "Cell");
    RowCells::registerWith(table);
}

std::shared_ptr<UXTableViewCell>
QVMedicalRecordTableViewUtility::medicalRecordCellWithTableViewDisplayItemClinicalAccountAccountOwnerClinicalDataSourcesProvider(
    UXTableView& table, const QVMedicalRecordDisplayItem& item, const XJClinicalAccountRef& account, const XJAccountOwnerRef& accountOwner,
    const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    // Types 1 to 14 each have a row; any other value, such as 0 or 15, falls to the default and
    // gets the error cell. The fills capture by reference, which holds because row() calls them
    // before it returns. A new type needs its case here and its class in RowCells.
    switch (item.displayItemType) {
        case 1:
            return row<QVMedicalRecordTimelineProviderTitleCell>(table, item, AllSteps | OwnPlacement, [&](auto& cell) {
                cell.setIntendedPlacement(QVMedicalRecordCellPlacementFloating);
                // The title comes from the brandable object, not from item.title. The cast gives
                // null when the object is not brandable, and that null is passed on.
                cell.setTitle(QVBrandableTitle(std::dynamic_pointer_cast<const XJClinicalBrandable>(item.brandableObject)));
                return true;
            });
        case 2:
            return row<QVMedicalRecordCategorySectionHeaderCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                cell.setImage(item.image);
                cell.setGradient(XJGradientForMetricColors(item.metricColors));
                return true;
            });
        case 3:
            return row<QVMedicalRecordCategoryMinimizedSectionHeaderCell>(table, item, AllSteps, [&](auto& cell) {
                // The strip takes only the gradient; the item's title and image are not used for
                // this type.
                cell.setGradient(XJGradientForMetricColors(item.metricColors));
                return true;
            });
        case 4:
            return row<QVMedicalRecordTimelineContentDetailCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setContent(item.title);
                cell.setContentDetail(item.subtitle);
                cell.setContentValue(item.valueString);
                return true;
            });
        case 5:
            return row<QVMedicalRecordTimelineContentSubtitleCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                cell.setSubtitle(item.subtitle);
                return true;
            });
        case 6:
            // Padding is left out here and for type 7, so the item's extra top padding has no
            // effect on these two rows.
            return row<QVMedicalRecordTimelineValueCell>(table, item, Insets | Dash, [&](auto& cell) {
                cell.setTitle(item.title);
                // For this type the item's subtitle carries the unit: a value of "5.4" with the
                // subtitle "mg/dL" is shown as "5.4 mg/dL".
                cell.setValueUnit(item.valueString, item.subtitle);
                return true;
            });
        case 7:
            return row<QVMedicalRecordReferenceRangeViewCell>(table, item, Insets | Dash, [&](auto& cell) {
                cell.setValueInRange(item.chartValueWithRange);
                return true;
            });
        case 8:
            return row<QVMedicalRecordTimelineAppendixCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                return true;
            });
        case 9:
            return row<QVMedicalRecordTimelinePanelTitleCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                // The item's background colour serves as the category colour.
                cell.setCategoryColor(item.backgroundColor);
                return true;
            });
        case 10:
            return row<QVMedicalRecordSectionHeaderCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                return true;
            });
        case 11:
            return row<QVMedicalRecordBrandCell>(table, item, Insets | Padding, [&](auto& cell) {
                // The brand needs both the account and its provider; without either the row
                // becomes the error cell. The account owner is not checked here and goes to the
                // name formatter as it is.
                if (!account || !provider) return false;
                cell.setBrandableDataProvider(account, provider);
                cell.brandDetailLabel()->setText(QVClinicalSourcesDataProvider::nameAndFormattedBirthDateForAccountOwner(accountOwner));
                // Comes last, so that label visibility is worked out with the brand and the detail
                // text already in place.
                cell._updateLabelVisibility();
                return true;
            });
        case 12:
            // Dash is left out, as for type 11, so the item's separator style and hidden flag are
            // not applied.
            return row<QVMedicalRecordStandaloneCell>(table, item, Insets | Padding, [&](auto& cell) {
                cell.setTitle(item.title);
                return true;
            });
        case 13:
            return row<QVMedicalRecordDetailTitleCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                cell.setDateSubtitle(item.subtitle);
                return true;
            });
        case 14:
            return row<QVMedicalRecordDetailSubtitleCell>(table, item, AllSteps, [&](auto& cell) {
                cell.setTitle(item.title);
                cell.setSubtitle(item.subtitle);
                return true;
            });
        default: break;
    }
    // Reached only through the default, as each numbered case returns its own row.
    return errorCell();
}
