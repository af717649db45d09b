#pragma once

// The user's profile: the picture and name, the five characteristics the
// store keeps, an edit mode that changes them (Done saves, Cancel restores)
// and the row that starts the export of all health data. Outside edit mode a
// characteristic row opens its sharing screen. Main thread: answers of the
// daemon-held defaults hop to the main queue before touching the screen.

#include <memory>
#include <optional>
#include <string>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Profile/QVProfileTableViewCell.h"
#include "platform/contactsinterface/PCAvatarViewController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJDemographics.h"
#include "platform/ui/UXPickerView.h"

class QVProfile;

// Row identifiers of section 0.
enum class QVProfileRow : int64_t { FirstName = 0, LastName = 1, Birthdate = 2, BiologicalSex = 3, BloodType = 4, SkinType = 5, WheelchairUse = 6 };

class QVProfileTableViewController : public XJTableViewController,
                                     public UXPickerViewDataSource,
                                     public UXPickerViewDelegate,
                                     public UXNavigationControllerDelegate,
                                     public QVUserActivityResponder {
    KQ_CLASS(QVProfileTableViewController, XJTableViewController)

public:
    static std::shared_ptr<QVProfileTableViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    // Unavailable: raise KQInvalidArgumentException.
    static std::shared_ptr<QVProfileTableViewController> initWithStyle(UXTableViewStyle style);
    static std::shared_ptr<QVProfileTableViewController> initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>);
    ~QVProfileTableViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) override;
    // The bar's shadow goes as this screen is about to show (so it never shows under the bar's white on the
    // way back) and comes back once another screen has been shown.
    void navigationControllerWillShowViewControllerAnimated(UXNavigationController& navigationController,
                                                            const std::shared_ptr<UXViewController>& shown, bool animated) override;
    void navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigationController,
                                                           const std::shared_ptr<UXViewController>& shown, bool animated) override;

    bool isEditing() const { return editing_; }
    void setEditingAnimated(bool editing, bool animated);
    void cancelButtonTapped();
    void dismissButtonTapped();
    void birthdateChanged();
    void didClearBirthdate();

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewCellEditingStyle::None;
    }
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UXTableView&, UXIndexPath) const { return false; }
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override;
    // The identifier of a row of section 0 (a programming error for another index).
    QVProfileRow rowIdentifierForIndex(int64_t index) const;

    // ---- pickers
    int64_t numberOfComponentsInPickerView(UXPickerView&) override { return 1; }
    int64_t pickerViewNumberOfRowsInComponent(UXPickerView& picker, int64_t component) override;
    UXAttributedStringRef pickerViewAttributedTitleForRowForComponent(UXPickerView& picker, int64_t row, int64_t component) override;
    std::string pickerViewTitleForRow(UXPickerView& picker, int64_t row) const;
    void pickerViewDidSelectRowInComponent(UXPickerView& picker, int64_t row, int64_t component) override;

    // ---- user activity
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    // The texts of the values (see the table of the profile screen).
    static std::string biologicalSexText(int64_t value);
    static std::string bloodTypeText(int64_t value);
    static std::string fitzpatrickSkinTypeText(int64_t value);
    // "date (age)" with the age in whole years at `now`; "BIRTHDATE_NOT_SET" without a date.
    static std::string birthdateText(const std::optional<XJDateComponents>& birthdate, const KQDate& now);
    // The own card's birthday when whole and between the minimum birth date and now, else the default.
    XJDateComponents initialBirthdayValue();

    // ---- state, for the tests
    const std::shared_ptr<QVProfileHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<QVProfileTableViewCell>& cellForRow(QVProfileRow row) const;
    const std::shared_ptr<QVProfileTableViewCell>& selectedCell() const { return selectedCell_; }
    const std::shared_ptr<UXPickerView>& pickerForRow(QVProfileRow row) const;
    const std::shared_ptr<UXDatePicker>& birthdatePicker() const { return birthdatePicker_; }
    const std::optional<XJDateComponents>& birthdateDisplayValue() const { return birthdateDisplayValue_; }
    const std::string& firstName() const { return firstName_; }
    const std::string& lastName() const { return lastName_; }
    const std::shared_ptr<UXBarButtonItem>& editButtonItem() const { return editButtonItem_; }
    const std::shared_ptr<UXBarButtonItem>& cancelButtonItem() const { return cancelButtonItem_; }
    const std::shared_ptr<UXBarButtonItem>& dismissButtonItem() const { return dismissButtonItem_; }
    const std::shared_ptr<PCAvatarViewController>& avatarViewController() const { return avatarViewController_; }

protected:
    QVProfileTableViewController() = default;

private:
    std::shared_ptr<QVProfileTableViewController> _self() {
        return std::static_pointer_cast<QVProfileTableViewController>(shared_from_this());
    }
    void _makeHeader();
    void _makePickers();
    void _makeCells();
    void _loadName();
    void _resizeHeader();
    void _updatePickers();
    void _updateCells();
    void _resetSelectedCell();
    void _saveEdits();
    void _setNames(const std::string& first, const std::string& last);
    void _exportTapped();
    std::shared_ptr<KQTimeZone> _timeZone() const;
    int64_t& _displayValueForPicker(const UXPickerView& picker);
    QVProfileRow _rowForCell(const std::shared_ptr<QVProfileTableViewCell>& cell) const;

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJBloodTypeObject> bloodTypeObject_;
    int64_t bloodTypeDisplayValue_ = 0;
    std::shared_ptr<XJBiologicalSexObject> biologicalSexObject_;
    int64_t biologicalSexDisplayValue_ = 0;
    int64_t fitzpatrickSkinTypeDisplayValue_ = 0, storedFitzpatrickSkinType_ = 0;
    int64_t wheelchairUseDisplayValue_ = 0, storedWheelchairUse_ = 0;
    std::string firstName_, lastName_;
    std::optional<XJDateComponents> birthdate_, birthdateDisplayValue_;
    std::shared_ptr<UXDatePicker> birthdatePicker_;
    std::shared_ptr<UXPickerView> bloodTypePicker_, biologicalSexPicker_, fitzpatrickSkinTypePicker_, wheelchairUsePicker_;
    std::shared_ptr<UXBarButtonItem> cancelButtonItem_, dismissButtonItem_, editButtonItem_;
    std::shared_ptr<PCAvatarViewController> avatarViewController_;
    std::shared_ptr<QVProfileHeaderView> headerView_;
    std::shared_ptr<QVProfileTableViewCell> birthdateCell_, biologicalSexCell_, bloodTypeCell_, fitzpatrickSkinTypeCell_, wheelchairUseCell_;
    std::shared_ptr<QVProfileTableViewCell> selectedCell_;
    bool isCancelling_ = false;
    std::shared_ptr<QVProfileTableViewCell> firstNameCell_, lastNameCell_;
    bool editing_ = false;
    bool givenNameFirst_ = true;
    std::optional<std::string> lastContentSizeCategory_;
    KQObserverToken localeObserver_, timeZoneObserver_;
};
