#pragma once

// The base of every manual data-entry form: a grouped table whose rows are
// the cells of the form's entry items, Cancel on the left and Add on the
// right, validate-then-save with the out-of-range alert, and the dismissal
// after a save. Subclasses say which items stand in which section, how the
// values are judged and which health objects they make. A save that fails
// keeps the form open with Add enabled and tells the user. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVUserActivityManager.h"
#include "platform/core/KQError.h"
#include "platform/fs/KQBundle.h"
#include "health/ViewControllers/AddData/QVAddDataManualEntryItem.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXNavigationController.h"

class QVProfile;

class QVAddDataViewController : public XJTableViewController, public QVUserActivityResponder {
    KQ_CLASS(QVAddDataViewController, XJTableViewController)
public:
    using ValidationCompletion = std::function<void(bool valid, std::optional<std::string> message)>;
    using SaveCompletion = std::function<void(bool success, KQErrorRef error)>;

    // Raise: a form is made with its display type, profile, unit controller and start date.
    static std::shared_ptr<QVAddDataViewController> initWithStyle(UXTableViewStyle style);
    static std::shared_ptr<QVAddDataViewController> initWithLayoutNameBundle(std::optional<std::string> name,
                                                                            std::shared_ptr<KQBundle> bundle);

    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    const std::optional<KQDate>& initialStartDate() const { return initialStartDate_; }
    void setInitialStartDate(std::optional<KQDate> date) { initialStartDate_ = date; }

    // Hooks.
    virtual int64_t numberOfSections() { return 1; }
    // Raises in the base.
    virtual std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section);
    virtual QVAddDataManualEntryItemRef defaultEditingItem() { return nullptr; }
    virtual void validateDataWithCompletion(ValidationCompletion completion) { completion(true, std::nullopt); }
    virtual void saveXJObjectWithCompletion(SaveCompletion completion);
    // Raises in the base.
    virtual std::vector<XJObjectRef> generateXJObjects();
    // The user-entered key with YES.
    virtual KQDictionary defaultMetadata();

    bool savingEnabled() const;
    void setSavingEnabled(bool enabled);
    void reloadManualEntryItemsAndReloadTableView(bool reload);
    void reloadManualEntryItems() { reloadManualEntryItemsAndReloadTableView(true); }
    void cancelButtonTapped();
    void addButtonTapped();
    const std::shared_ptr<UXBarButtonItem>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UXBarButtonItem>& addButton() const { return addButton_; }
    // The item that owns a row; nil for a row no item owns.
    QVAddDataManualEntryItemRef _manualEntryItemAtIndexPath(UXIndexPath path) const;

    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    int64_t numberOfSectionsInTableView(UXTableView&) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    QVAddDataViewController() = default;
    // The designated initialiser of the subclasses.
    void _initWithDisplayTypeProfileUnitControllerInitialStartDate(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile,
                                                                   std::shared_ptr<XJUnitPreferenceController> units,
                                                                   std::optional<KQDate> initialStartDate);

private:
    void _loadTableViewCellsBySectionIfNecessary();
    void _dataValidated();
    void _showValidationAlertWithErrorString(const std::optional<std::string>& message);
    void _saveDidFailWithError(const KQErrorRef& error);
    void _updateActivityForViewDidAppear();
    void _dismissForm();

    XJDisplayTypeRef displayType_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::optional<std::vector<QVManualEntryCells>> tableViewCellsBySection_;
    std::map<UXIndexPath, QVAddDataManualEntryItemRef> manualEntryItems_;
    std::optional<KQDate> initialStartDate_;
    std::shared_ptr<UXBarButtonItem> cancelButton_;
    std::shared_ptr<UXBarButtonItem> addButton_;
};

// What a form's objects are made with: its metadata, the rest the store's defaults.
inline XJObject::Common QVEntryObjectCommon(KQDictionary metadata) {
    XJObject::Common common;
    common.metadata = std::move(metadata);
    return common;
}

// Makes a form class available to the display-type dispatch under its name.
template <class Form>
void QVRegisterAddDataClass(const std::string& className) {
    QVDisplayTypeFactories::registerAddData(className, [](const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                          const std::shared_ptr<XJUnitPreferenceController>& units,
                                                          const QVOptionalDate& date) -> QVPageRef {
        return Form::initWithDisplayTypeProfileUnitControllerInitialStartDate(type, profile, units, date);
    });
}
