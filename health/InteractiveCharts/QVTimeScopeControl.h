#pragma once

// The row of time scopes above a chart (year to hour) with one selected, as
// a segmented bar or as a row of pills. Both send value-changed when the
// user picks; setting the selection from code sends nothing. A scope that
// is not offered selects the first one. Main thread only.

#include <memory>
#include <vector>

#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXSegmentedControl.h"

class QVTimeScopeControl : public UXControl {
    KQ_CLASS(QVTimeScopeControl, UXControl)

public:
    // Style 1 is the pills; any other the bar. `timeScopes` holds at least one of 0-4, in display order.
    static std::shared_ptr<QVTimeScopeControl> controlWithFrameStyleTimeScopesShortTextStyle(
        GRRect frame, int64_t style, std::vector<XJTimeScope> timeScopes, bool shortTextStyle);

    const std::vector<XJTimeScope>& timeScopes() const { return timeScopes_; }
    virtual XJTimeScope selectedTimeScope() const = 0;
    virtual void setSelectedTimeScope(XJTimeScope timeScope) = 0;

    XJTimeScope _timeScopeForIndex(int64_t index) const;
    // The first occurrence; 0 when absent.
    int64_t _indexForTimeScope(XJTimeScope timeScope) const;

protected:
    QVTimeScopeControl() = default;
    virtual void _initWithFrameTimeScopesShortTextStyle(GRRect frame, std::vector<XJTimeScope> timeScopes, bool shortTextStyle);

private:
    std::vector<XJTimeScope> timeScopes_;
};

class _QVTimeScopeControlBar : public QVTimeScopeControl {
    KQ_CLASS(_QVTimeScopeControlBar, QVTimeScopeControl)

public:
    XJTimeScope selectedTimeScope() const override;
    void setSelectedTimeScope(XJTimeScope timeScope) override;
    // The proposed width, 44 high.
    GRSize sizeThatFits(GRSize size) const override { return {size.width, 44}; }
    void layoutSubviews() override;
    const std::shared_ptr<UXSegmentedControl>& _segments() const { return segments_; }

protected:
    _QVTimeScopeControlBar() = default;
    void _initWithFrameTimeScopesShortTextStyle(GRRect frame, std::vector<XJTimeScope> timeScopes, bool shortTextStyle) override;
    friend class QVTimeScopeControl;

private:
    void _segmentValueChanged(UXControl& sender);
    std::shared_ptr<UXSegmentedControl> segments_;
};

class _QVTimeScopeControlPill : public QVTimeScopeControl {
    KQ_CLASS(_QVTimeScopeControlPill, QVTimeScopeControl)

public:
    XJTimeScope selectedTimeScope() const override { return _timeScopeForIndex(selectedButtonIndex_); }
    void setSelectedTimeScope(XJTimeScope timeScope) override { _setSelectedButtonIndex(_indexForTimeScope(timeScope)); }
    void layoutSubviews() override;
    const std::vector<std::shared_ptr<UXButton>>& _buttons() const { return buttons_; }
    int64_t _selectedButtonIndex() const { return selectedButtonIndex_; }

protected:
    _QVTimeScopeControlPill() = default;
    void _initWithFrameTimeScopesShortTextStyle(GRRect frame, std::vector<XJTimeScope> timeScopes, bool shortTextStyle) override;
    friend class QVTimeScopeControl;

private:
    void _generateButtonsWithTimeScopesShortTextStyle(const std::vector<XJTimeScope>& timeScopes, bool shortTextStyle);
    void _setSelectedButtonIndex(int64_t index);
    void _deselectAllButtons();
    void _selectButtonAtIndex(int64_t index);
    void _buttonSelected(UXControl& sender);

    std::vector<std::shared_ptr<UXButton>> buttons_;
    int64_t selectedButtonIndex_ = 0;
};
