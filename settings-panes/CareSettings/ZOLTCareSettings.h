#pragma once

// The health profile pane: date of birth, sex, height, weight and (on a
// watch that has it) wheelchair use, read from and written to the phone's
// health store like a form: read-only until Edit, each row then opens its
// picker, Done writes everything back, Cancel throws the edits away.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/intl/KQMeasurementFormatters.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXPickerView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char ZOLTWheelchairCapability[] = "E5E86144-6C47-4545-8F52-A5D468C1DA85";

// One row of the form; its picker shows in place of the keyboard while it is first responder.
class ZOLTCareSettingsTableViewCell : public UXTableViewCell {
    KQ_CLASS(ZOLTCareSettingsTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<ZOLTCareSettingsTableViewCell> init();
    const std::shared_ptr<UXView>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<UXView> view) { inputView_ = std::move(view); }
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // The value text's colour: the tint while editing, grey otherwise.
    const UXColorRef& detailTextColor() const { return detailColor_; }
    // Whether its picker is shown (first responder, or asked to be one outside a window).
    bool isEditingValue() const { return editing_; }

protected:
    ZOLTCareSettingsTableViewCell() = default;

private:
    std::shared_ptr<UXView> inputView_;
    UXColorRef detailColor_;
    bool editing_ = false;
};

// The explanation of wheelchair data submission.
class ZOLTTextViewController : public UXViewController {
    KQ_CLASS(ZOLTTextViewController, UXViewController)

public:
    static std::shared_ptr<ZOLTTextViewController> init();
    void setOnDismiss(std::function<void()> block);
    std::function<void()> onDismiss() const;
    const std::string& text() const { return text_; }
    void loadView() override;
    void _done();

protected:
    ZOLTTextViewController() = default;

private:
    mutable std::mutex mutex_;  // onDismiss_ only
    std::function<void()> onDismiss_;
    std::string text_;
};

class ZOLTCareSettingsController : public XTListController, public UXPickerViewDataSource, public UXPickerViewDelegate {
    KQ_CLASS(ZOLTCareSettingsController, XTListController)

public:
    enum Row : int64_t { BirthDate = 0, BiologicalSex = 1, Height = 2, Weight = 3, WheelchairUse = 4, RowCount = 5 };

    static std::shared_ptr<ZOLTCareSettingsController> init();
    ~ZOLTCareSettingsController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void applicationWillEnterForeground();

    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    int64_t numberOfComponentsInPickerView(UXPickerView& picker) override;
    int64_t pickerViewNumberOfRowsInComponent(UXPickerView& picker, int64_t component) override;
    UXAttributedStringRef pickerViewAttributedTitleForRowForComponent(UXPickerView& picker, int64_t row,
                                                                    int64_t component) override;
    void pickerViewDidSelectRowInComponent(UXPickerView& picker, int64_t row, int64_t component) override;
    void birthdateChanged(UXDatePicker& picker);
    void _toggleEdit();
    void _cancel();
    void _updateUserCharacteristics();
    void _requestWheelchairDiagnosticsSubmissionIfNecessary();

    bool isEditingForm() const;
    bool deviceSupportsWheelchair() const { return deviceSupportsWheelchair_; }
    bool isMetricLocale() const { return isMetricLocale_; }
    int64_t minWeightInLocaleUnit() const { return minWeightInLocaleUnit_; }
    int64_t maxWeightInLocaleUnit() const { return maxWeightInLocaleUnit_; }
    const XJUnitRef& localeWeightUnit() const { return localeWeightUnit_; }
    std::shared_ptr<ZOLTCareSettingsTableViewCell> cell(Row row) const { return cells_[size_t(row)]; }
    std::shared_ptr<UXPickerView> picker(Row row) const;
    const std::shared_ptr<UXDatePicker>& datePicker() const { return datePicker_; }
    std::shared_ptr<ZOLTCareSettingsTableViewCell> selectedCell() const { return selectedCell_.lock(); }
    const XJQuantityRef& height() const { return height_; }
    const XJQuantityRef& weight() const { return weight_; }
    int64_t biologicalSex() const { return biologicalSex_; }
    int64_t wheelchairUse() const { return wheelchairUse_; }
    bool wheelchairUseChanged() const { return wheelchairUseChanged_; }
    const std::optional<XJDateComponents>& dateOfBirth() const { return dateOfBirth_; }

protected:
    ZOLTCareSettingsController() = default;

private:
    const std::shared_ptr<KQLengthFormatter>& lengthFormatter();
    const std::shared_ptr<KQMassFormatter>& massFormatter();
    void _setViewingButtons();
    void _endEditing();
    void _showHeight();
    void _selectHeightRowsFor(const XJQuantity& height);
    void _showWeight(const XJQuantity& weight);
    void _showDateOfBirth();
    void _applyDefaultsForRow(Row row);
    void _writeValues();
    int64_t _rowOfPicker(const UXPickerView& picker) const;

    std::shared_ptr<XJHealthStore> healthStore_;
    bool deviceSupportsWheelchair_ = false;
    std::optional<XJDateComponents> dateOfBirth_;
    int64_t biologicalSex_ = 0;
    XJQuantityRef height_, weight_;
    int64_t wheelchairUse_ = 0;
    bool wheelchairUseChanged_ = false;
    bool isMetricLocale_ = true;
    XJUnitRef localeWeightUnit_;
    XJQuantityRef minWeightQuantity_, maxWeightQuantity_;
    int64_t minWeightInLocaleUnit_ = 0, maxWeightInLocaleUnit_ = 0;
    std::array<std::shared_ptr<ZOLTCareSettingsTableViewCell>, RowCount> cells_;
    std::shared_ptr<UXDatePicker> datePicker_;
    std::shared_ptr<UXPickerView> sexPicker_, heightPicker_, weightPicker_, wheelchairPicker_;
    std::weak_ptr<ZOLTCareSettingsTableViewCell> selectedCell_;
    std::shared_ptr<KQLengthFormatter> lengthFormatter_;
    std::shared_ptr<KQMassFormatter> massFormatter_;
    KQObserverToken foregroundObserver_;
};
