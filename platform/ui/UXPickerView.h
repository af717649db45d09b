#pragma once

// Pickers: a spinning list of rows in one or more components, asking its
// data source for the counts and its delegate for each row's view or title, and a date
// picker (a control that sends value-changed). Headless: the test face
// turns a wheel as a finger would (the delegate, or the control's actions,
// hear of it); choosing a row or date in code tells no one.

#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXControls.h"

class KQTimeZone;
class UXPickerView;

class UXPickerViewDataSource {
public:
    virtual ~UXPickerViewDataSource() = default;
    virtual int64_t numberOfComponentsInPickerView(UXPickerView& picker) = 0;
    virtual int64_t pickerViewNumberOfRowsInComponent(UXPickerView& picker, int64_t component) = 0;
};

class UXPickerViewDelegate {
public:
    virtual ~UXPickerViewDelegate() = default;
    virtual UXAttributedStringRef pickerViewAttributedTitleForRowForComponent(UXPickerView&, int64_t, int64_t) {
        return nullptr;
    }
    virtual void pickerViewDidSelectRowInComponent(UXPickerView&, int64_t, int64_t) {}
    // A view that shows the row, given the view of a row that scrolled away
    // (nil when there is none to reuse); nil shows the title.
    virtual std::shared_ptr<UXView> pickerViewViewForRowForComponentReusingView(UXPickerView&, int64_t, int64_t,
                                                                               const std::shared_ptr<UXView>&) {
        return nullptr;
    }
    // None: the wheels share the width.
    virtual std::optional<double> pickerViewWidthForComponent(UXPickerView&, int64_t) { return std::nullopt; }
};

class UXPickerView : public UXView {
    KQ_CLASS(UXPickerView, UXView)

public:
    static std::shared_ptr<UXPickerView> init();

    void setDataSource(const std::shared_ptr<UXPickerViewDataSource>& source) { dataSource_ = source; }
    void setDelegate(const std::shared_ptr<UXPickerViewDelegate>& delegate) { delegate_ = delegate; }
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows) { showsSelectionIndicator_ = shows; }

    int64_t numberOfComponents();
    int64_t numberOfRowsInComponent(int64_t component);
    // Clamped into the component's rows; ignored for a component that is not there.
    void selectRowInComponentAnimated(int64_t row, int64_t component, bool animated);
    // -1 when the component has no rows or is not there.
    int64_t selectedRowInComponent(int64_t component);
    void reloadAllComponents() {}
    // The delegate's title of a row, nil without one.
    UXAttributedStringRef attributedTitleForRowForComponent(int64_t row, int64_t component);
    // The delegate's view of a row as the wheel shows it: the view last
    // handed out for the component is offered for reuse.
    std::shared_ptr<UXView> viewForRowForComponent(int64_t row, int64_t component);
    // The delegate's width, else the picker's width over its components.
    double widthForComponent(int64_t component);

    // The user stops the wheel on `row`: selected, then the delegate hears it.
    // False when the row is not there.
    bool _userSelectRowInComponent(int64_t row, int64_t component);

    // Pictures: each wheel's selected row between the selection lines, its neighbours above and
    // below: the delegate's view of a row where it gives one (each row the wheel shows is offered the
    // view it had there last time), else its title, fading away from the middle.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    void _forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit) override;

protected:
    UXPickerView() = default;

private:
    struct ShownRow {
        int64_t component = 0, row = 0;
        GRRect rect;
        double offset = 0;  // rows away from the selected one
    };
    // The rows each wheel shows whole, left to right and top to bottom.
    std::vector<ShownRow> shownRows();
    // The delegate's views of the shown rows, by their place on the wheel; laid out at their rows.
    std::map<std::pair<int64_t, int64_t>, std::shared_ptr<UXView>> shownRowViews();

    std::weak_ptr<UXPickerViewDataSource> dataSource_;
    std::weak_ptr<UXPickerViewDelegate> delegate_;
    std::vector<int64_t> selected_;
    bool showsSelectionIndicator_ = false;
    std::map<int64_t, std::shared_ptr<UXView>> rowViews_;
    // Per wheel and place (rows from the selected one): the view shown there last.
    std::map<std::pair<int64_t, int64_t>, std::shared_ptr<UXView>> placeViews_;
};

enum class UXDatePickerMode : int64_t { Time = 0, Date = 1, DateAndTime = 2 };

class UXDatePicker : public UXControl {
    KQ_CLASS(UXDatePicker, UXControl)

public:
    static std::shared_ptr<UXDatePicker> init();

    UXDatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(UXDatePickerMode mode) { mode_ = mode; }
    const std::shared_ptr<KQTimeZone>& timeZone() const { return timeZone_; }
    void setTimeZone(std::shared_ptr<KQTimeZone> zone) { timeZone_ = std::move(zone); }
    const std::optional<KQDate>& minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<KQDate> date) { minimum_ = date; }
    const std::optional<KQDate>& maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<KQDate> date) { maximum_ = date; }

    KQDate date() const { return date_; }
    // Kept within the minimum and maximum.
    void setDateAnimated(KQDate date, bool animated);

    // The user turns the wheels to `date`: set (within the bounds), then value-changed.
    void _userSetDate(KQDate date);

    // Pictures: the date written in the middle of the wheel, between the selection lines.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXDatePicker() = default;

private:
    UXDatePickerMode mode_ = UXDatePickerMode::DateAndTime;
    std::shared_ptr<KQTimeZone> timeZone_;
    std::optional<KQDate> minimum_, maximum_;
    KQDate date_ = KQDate::now();
};
