#pragma once

// The views around a chart: the date selector row (the visible range's text
// between previous and next buttons), the view that keeps a minimum height,
// the date label of a selected point, the table cell that hosts one view,
// the strip of context items under a chart and its cell, and the chart fonts.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXView.h"

class XJCurrentTimeView;

class XJCurrentTimeViewDelegate {
public:
    virtual ~XJCurrentTimeViewDelegate() = default;
    virtual void currentTimeViewDidTapOnDateSelector(XJCurrentTimeView& view) = 0;
    virtual void currentTimeViewDidTapOnPreviousTimeButton(XJCurrentTimeView& view) = 0;
    virtual void currentTimeViewDidTapOnNextTimeButton(XJCurrentTimeView& view) = 0;
};

// The current-time button shows the range's text and is the date selector.
// A disabled row keeps each button's own flag but takes no tap.
class XJCurrentTimeView : public UXView {
    KQ_CLASS(XJCurrentTimeView, UXView)

public:
    static std::shared_ptr<XJCurrentTimeView> initWithWideHorizontalMargin(bool wideMargin);

    bool hasWideHorizontalMargin() const { return wideMargin_; }
    std::shared_ptr<XJCurrentTimeViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<XJCurrentTimeViewDelegate>& delegate) { delegate_ = delegate; }
    const std::string& currentTimeString() const { return currentTimeString_; }
    void setCurrentTimeString(std::string text);
    bool disableControls() const { return disableControls_; }
    void setDisableControls(bool disable);

    const std::shared_ptr<UXButton>& previousTimeButton() const { return previous_; }
    const std::shared_ptr<UXButton>& nextTimeButton() const { return next_; }
    const std::shared_ptr<UXButton>& currentTimeButton() const { return current_; }
    // Whether a tap on each now reaches the delegate.
    bool previousTimeButtonAcceptsTaps() const { return !disableControls_ && previous_->isEnabled(); }
    bool nextTimeButtonAcceptsTaps() const { return !disableControls_ && next_->isEnabled(); }
    bool currentTimeButtonAcceptsTaps() const { return !disableControls_ && current_->isEnabled(); }

    void layoutSubviews() override;

protected:
    XJCurrentTimeView() = default;

private:
    void _tapped(UXControl& sender);

    bool wideMargin_ = false;
    std::weak_ptr<XJCurrentTimeViewDelegate> delegate_;
    std::string currentTimeString_;
    bool disableControls_ = false;
    std::shared_ptr<UXButton> previous_, next_, current_;
};

// A view that never fits itself below its minimum height.
class XJMinimumSizeView : public UXView {
    KQ_CLASS(XJMinimumSizeView, UXView)

public:
    static std::shared_ptr<XJMinimumSizeView> initWithFrame(GRRect frame);
    double minimumHeight() const { return minimumHeight_; }
    void setMinimumHeight(double height) { minimumHeight_ = height; }
    GRSize sizeThatFits(GRSize size) const override;

protected:
    XJMinimumSizeView() = default;

private:
    double minimumHeight_ = 0;
};

// A label that shows a date as text, upper-cased unless told not to.
class XJUIDateLabel : public UXLabel {
    KQ_CLASS(XJUIDateLabel, UXLabel)

public:
    static std::shared_ptr<XJUIDateLabel> initWithFrame(GRRect frame);
    bool useUppercase() const { return useUppercase_; }
    void setUseUppercase(bool uppercase);
    const std::optional<KQDate>& date() const { return date_; }
    void setDate(std::optional<KQDate> date);

protected:
    XJUIDateLabel() = default;

private:
    void _updateText();
    bool useUppercase_ = true;
    std::optional<KQDate> date_;
};

// A cell that shows one hosted view filling its content view.
class XJViewTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJViewTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<XJViewTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UXView>& hostedView() const { return hostedView_; }
    // The previous hosted view leaves the cell.
    void setHostedView(std::shared_ptr<UXView> view);
    void layoutSubviews() override;

protected:
    XJViewTableViewCell() = default;

private:
    std::shared_ptr<UXView> hostedView_;
};

class XJDisplayTypeContextView;

class XJDisplayTypeContextViewDelegate {
public:
    virtual ~XJDisplayTypeContextViewDelegate() = default;
    virtual void displayTypeContextViewDidSelectItemAtIndex(XJDisplayTypeContextView& view, int64_t index) = 0;
    // The item's info button was tapped.
    virtual void contextViewDidTapOnInfoButtonAtIndex(XJDisplayTypeContextView&, int64_t) {}
};

// The strip of selectable context items under a chart, one row of tiles
// (kTileWidth wide, an item's lines of text on each, an info button in the
// corner of those that have one), the selected one shaded. A tap on a tile
// selects it; the row scrolls sideways when it is wider than the strip, and a
// selection from code scrolls the selected tile into sight. Empty (and no
// height) until its owner gives it items.
class XJDisplayTypeContextView : public UXScrollView {
    KQ_CLASS(XJDisplayTypeContextView, UXScrollView)

public:
    static constexpr double kRowHeight = 88;
    static constexpr double kTileWidth = 104, kTileSpacing = 8, kMargin = 12;
    static std::shared_ptr<XJDisplayTypeContextView> init();

    std::shared_ptr<XJDisplayTypeContextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<XJDisplayTypeContextViewDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<std::string>& items() const { return items_; }
    // Each item is its title, a newline and its value, then optionally a newline and a date line;
    // `withInfo` marks those that carry an info button.
    void setItems(std::vector<std::string> items, std::vector<bool> withInfo = {});
    int64_t selectedIndex() const { return selectedIndex_; }
    // Selects the item and tells the delegate; an index outside the items does nothing. The tile is brought
    // into sight.
    void selectItemAtIndex(int64_t index);
    // The same, scrolled as the position says (the platform's numbers): 0 not at all, 16 to the centre.
    void selectItemAtIndexScrollPosition(int64_t index, int64_t scrollPosition);
    double preferredHeight() const { return items_.empty() ? 0 : kRowHeight; }
    GRSize sizeThatFits(GRSize size) const override { return {size.width, preferredHeight()}; }
    const std::vector<std::shared_ptr<UXButton>>& tiles() const { return buttons_; }
    // The info button of each tile, nullptr where the item has none.
    const std::vector<std::shared_ptr<UXButton>>& infoButtons() const { return infoButtons_; }
    void layoutSubviews() override;

protected:
    XJDisplayTypeContextView() = default;

private:
    enum class Scroll { None, IntoSight, Centre };
    void _scrollSelectedTile(Scroll how);

    std::weak_ptr<XJDisplayTypeContextViewDelegate> delegate_;
    std::vector<std::string> items_;
    std::vector<std::shared_ptr<UXButton>> buttons_;
    std::vector<std::shared_ptr<UXButton>> infoButtons_;
    int64_t selectedIndex_ = -1;
    Scroll scrollToSelected_ = Scroll::None;
};

// The context strip as a table row.
class XJDisplayTypeContextTableViewCell : public XJViewTableViewCell {
    KQ_CLASS(XJDisplayTypeContextTableViewCell, XJViewTableViewCell)

public:
    static std::shared_ptr<XJDisplayTypeContextTableViewCell> initWithReuseIdentifier(std::string reuseIdentifier);
    const std::shared_ptr<XJDisplayTypeContextView>& contextView() const { return contextView_; }

protected:
    XJDisplayTypeContextTableViewCell() = default;

private:
    std::shared_ptr<XJDisplayTypeContextView> contextView_;
};

// The fonts of the lollipop's value and key texts.
UXFontRef xj_chartLollipopValueFont();
UXFontRef xj_chartLollipopKeyFont();
