/*
 * Declares a row object that pairs a unit with its display name, and the table page that holds a
 * list of them. The static factory fills the list and both row indexes; afterwards a tap moves
 * selectedRowIndex_, and Done is enabled while it differs from initialSelectedRowIndex_. Set
 * requiresChangeConfirmation before the page appears, since viewWillAppear reads it to create the
 * buttons.
 */
#pragma once

// The page that chooses the unit one display type is shown in: one row per
// offered unit, by name, with a checkmark on the choice. A pick is written at
// once, unless the type asks for confirmation: then the page is presented in
// its own navigation controller with Cancel and Done, and Done confirms
// through an alert before writing. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

// Has no setters: the name is looked up once per unit, then serves the sorting, the cells and the
// confirmation message.
class _QVUnitPreferenceViewControllerRow : public KQObject {
    KQ_CLASS(_QVUnitPreferenceViewControllerRow, KQObject)
public:
    static std::shared_ptr<_QVUnitPreferenceViewControllerRow> initWithUnitLocalizedDisplayName(XJUnitRef unit, std::string name);
    const XJUnitRef& unit() const { return unit_; }
    const std::string& localizedDisplayName() const { return localizedDisplayName_; }

protected:
    _QVUnitPreferenceViewControllerRow() = default;

private:
    XJUnitRef unit_;
    std::string localizedDisplayName_;
};

class QVUnitPreferenceViewController : public XJTableViewController {
    KQ_CLASS(QVUnitPreferenceViewController, XJTableViewController)
public:
    static std::shared_ptr<QVUnitPreferenceViewController> initWithUnitsDisplayTypeUnitController(
        const std::vector<XJUnitRef>& units, XJDisplayTypeRef displayType, std::shared_ptr<XJUnitPreferenceController> unitController);
    ~QVUnitPreferenceViewController() override;

    bool requiresChangeConfirmation() const { return requiresChangeConfirmation_; }
    void setRequiresChangeConfirmation(bool required) { requiresChangeConfirmation_ = required; }
    UXFontRef bodyFont();
    // A font set here lasts until the next text size change, which clears it; null makes
    // bodyFont() fetch the preferred one again.
    void setBodyFont(UXFontRef font) { bodyFont_ = std::move(font); }

    const std::vector<std::shared_ptr<_QVUnitPreferenceViewControllerRow>>& rows() const { return rows_; }
    int64_t selectedRowIndex() const { return selectedRowIndex_; }
    int64_t initialSelectedRowIndex() const { return initialSelectedRowIndex_; }
    // Both buttons are null until viewWillAppear runs with confirmation required.
    const std::shared_ptr<UXBarButtonItem>& doneButton() const { return doneButton_; }
    const std::shared_ptr<UXBarButtonItem>& cancelButton() const { return cancelButton_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void _cancelButtonTapped();
    void _doneButtonTapped();
    // Writes through the unit controller without asking; any confirmation is up to the caller.
    void _updateCurrentUnit(const XJUnitRef& unit);

protected:
    QVUnitPreferenceViewController() = default;

private:
    void _dismissPage();

    std::vector<XJUnitRef> units_;
    XJDisplayTypeRef displayType_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::vector<std::shared_ptr<_QVUnitPreferenceViewControllerRow>> rows_;
    // Both indexes refer to rows_, in sorted order, not to units_. The initial one is not moved by
    // a write.
    int64_t selectedRowIndex_ = 0;
    int64_t initialSelectedRowIndex_ = 0;
    std::shared_ptr<UXBarButtonItem> doneButton_;
    std::shared_ptr<UXBarButtonItem> cancelButton_;
    bool requiresChangeConfirmation_ = false;
    UXFontRef bodyFont_;
    // Kept so that the destructor can end the registration.
    KQObserverToken sizeObserver_;
};
