/*
 * Implements the views placed around a chart: the date row, a minimum-height view, a date label,
 * hosting cells and the strip of context tiles. Taps go through the owning view to a weakly held
 * delegate. In the strip, setting items rebuilds the tiles, and selecting one only records the
 * index and the wanted scroll; the next layout pass sizes, places and shades the tiles and then
 * scrolls. Items, tiles and info buttons share one index there, which has to stay in step.
 */
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

KQ_REGISTER_CLASS(XJCurrentTimeView)
KQ_REGISTER_CLASS(XJMinimumSizeView)
KQ_REGISTER_CLASS(XJUIDateLabel)
KQ_REGISTER_CLASS(XJViewTableViewCell)
KQ_REGISTER_CLASS(XJDisplayTypeContextView)
KQ_REGISTER_CLASS(XJDisplayTypeContextTableViewCell)

namespace {
// Layout takes this width off both sides of the row, so changing it also narrows or widens the
// date button between them.
constexpr double kButtonWidth = 44;
}  // namespace

std::shared_ptr<XJCurrentTimeView> XJCurrentTimeView::initWithWideHorizontalMargin(bool wideMargin) {
    auto view = std::shared_ptr<XJCurrentTimeView>(new XJCurrentTimeView());
    view->_initWithFrame({});
    view->wideMargin_ = wideMargin;
    view->previous_ = UXButton::buttonWithType(UXButtonType::System);
    view->next_ = UXButton::buttonWithType(UXButtonType::System);
    view->current_ = UXButton::buttonWithType(UXButtonType::System);
    view->previous_->setTitleForState("‹", UXControlState::Normal);
    view->next_->setTitleForState("›", UXControlState::Normal);
    for (const auto& button : {view->previous_, view->current_, view->next_}) {
        // All three buttons report to one handler, which tells them apart by address.
        button->addTargetActionForControlEvents(view, &XJCurrentTimeView::_tapped, UXControlEvents::TouchUpInside);
        view->addSubview(button);
    }
    return view;
}

void XJCurrentTimeView::setCurrentTimeString(std::string text) {
    currentTimeString_ = std::move(text);
    current_->setTitleForState(currentTimeString_, UXControlState::Normal);
}

void XJCurrentTimeView::setDisableControls(bool disable) {
    disableControls_ = disable;
    // Interaction is switched off for the whole row instead of for each button, so a previous or
    // next button that was disabled on its own is still disabled when the row comes back.
    setUserInteractionEnabled(!disable);
}

void XJCurrentTimeView::_tapped(UXControl& sender) {
    auto delegate = delegate_.lock();
    // The flags are tested here too, so an action that reaches the handler without a touch is also
    // held back. The locked pointer keeps the delegate alive during the call.
    if (!delegate || disableControls_ || !sender.isEnabled()) return;
    if (&sender == previous_.get())
        delegate->currentTimeViewDidTapOnPreviousTimeButton(*this);
    else if (&sender == next_.get())
        delegate->currentTimeViewDidTapOnNextTimeButton(*this);
    else
        delegate->currentTimeViewDidTapOnDateSelector(*this);
}

void XJCurrentTimeView::layoutSubviews() {
    const GRSize size = bounds().size;
    const double margin = wideMargin_ ? 16 : 0;
    previous_->setFrame({margin, 0, kButtonWidth, size.height});
    // In a row 320 wide with the wide margin, the previous button starts at 16, the date button
    // runs from 60 to 260 and this one starts at 260. The lower bound stops it from moving left of
    // the margin in a very narrow row.
    next_->setFrame({std::max(margin, size.width - margin - kButtonWidth), 0, kButtonWidth, size.height});
    const double middle = std::max(0.0, size.width - 2 * (margin + kButtonWidth));
    current_->setFrame({margin + kButtonWidth, 0, middle, size.height});
}

std::shared_ptr<XJMinimumSizeView> XJMinimumSizeView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJMinimumSizeView>(new XJMinimumSizeView());
    view->_initWithFrame(frame);
    return view;
}

// Only the height is raised: with a minimum of 50, an offered height of 30 becomes 50 and 80 stays
// 80. The width passes through.
GRSize XJMinimumSizeView::sizeThatFits(GRSize size) const { return {size.width, std::max(size.height, minimumHeight_)}; }

std::shared_ptr<XJUIDateLabel> XJUIDateLabel::initWithFrame(GRRect frame) {
    auto label = std::shared_ptr<XJUIDateLabel>(new XJUIDateLabel());
    label->_initWithFrame(frame);
    return label;
}

void XJUIDateLabel::setUseUppercase(bool uppercase) {
    useUppercase_ = uppercase;
    _updateText();
}

void XJUIDateLabel::setDate(std::optional<KQDate> date) {
    date_ = date;
    _updateText();
}

// Both setters end here, so the date and the case flag can be set in either order. Without a date
// the text is cleared.
void XJUIDateLabel::_updateText() {
    if (!date_) {
        setText(std::nullopt);
        return;
    }
    const std::string text = XJFormattedStringForDate(*date_);
    setText(useUppercase_ ? KQLocalizedUppercaseString(text) : text);
}

std::shared_ptr<XJViewTableViewCell> XJViewTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                       std::string reuseIdentifier) {
    auto cell = std::shared_ptr<XJViewTableViewCell>(new XJViewTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    return cell;
}

void XJViewTableViewCell::setHostedView(std::shared_ptr<UXView> view) {
    // Setting the same view again does nothing, which avoids taking it out of the cell and putting
    // it back.
    if (hostedView_ == view) return;
    if (hostedView_) hostedView_->removeFromSuperview();
    hostedView_ = std::move(view);
    // A null view is allowed and leaves the cell without hosted content.
    if (hostedView_) contentView()->addSubview(hostedView_);
    setNeedsLayout();
}

void XJViewTableViewCell::layoutSubviews() {
    // The base class lays out first, so that the content view's bounds are settled before the
    // hosted view takes them over.
    UXTableViewCell::layoutSubviews();
    if (hostedView_) hostedView_->setFrame(contentView()->bounds());
}

std::shared_ptr<XJDisplayTypeContextView> XJDisplayTypeContextView::init() {
    auto view = std::shared_ptr<XJDisplayTypeContextView>(new XJDisplayTypeContextView());
    view->_initWithFrame({});
    view->setClipsToBounds(true);
    // The offsets worked out during layout count from 0, so no automatic inset may shift the
    // content.
    view->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
    // A finger swiped across the row scrolls it.
    (void)view->panGestureRecognizer();
    return view;
}

// Replaces all tiles and drops the selection without telling the delegate. An owner that wants an
// item selected has to select it again afterwards.
void XJDisplayTypeContextView::setItems(std::vector<std::string> items, std::vector<bool> withInfo) {
    for (const auto& button : buttons_) button->removeFromSuperview();
    buttons_.clear();
    infoButtons_.clear();
    items_ = std::move(items);
    selectedIndex_ = -1;
    // The tiles belong to this view and their actions hold it weakly; a strong pointer would form
    // a cycle and keep both alive. The view must already be owned by a shared_ptr, as it is after
    // init.
    std::weak_ptr<XJDisplayTypeContextView> weak = std::static_pointer_cast<XJDisplayTypeContextView>(shared_from_this());
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& item = items_[i];
        // An item's first line is its title, the second its value, the third the interval it covers.
        const auto newline = item.find('\n');
        const auto dateNewline = newline == std::string::npos ? std::string::npos : item.find('\n', newline + 1);
        auto tile = UXButton::initWithFrame({});
        tile->setCornerRadius(8);
        auto title = UXLabel::initWithFrame({});
        title->setText(item.substr(0, newline));
        title->setFont(UXFont::systemFontOfSizeWeight(12, UXFontWeight::Medium));
        title->setTextColor(UXColor::systemGrayColor());
        title->setNumberOfLines(2);
        title->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
        auto value = UXLabel::initWithFrame({});
        // For "Average\n72 BPM\nToday" the newlines are at 7 and 14, so 6 characters from position
        // 8 give the value. Without a third line the count comes out huge, and substr stops at the
        // end of the text.
        value->setText(newline == std::string::npos ? std::string() : item.substr(newline + 1, dateNewline - newline - 1));
        value->setFont(UXFont::systemFontOfSizeWeight(15, UXFontWeight::Semibold));
        value->setTextColor(UXColor::blackColor());
        auto date = UXLabel::initWithFrame({});
        date->setText(dateNewline == std::string::npos ? std::string() : item.substr(dateNewline + 1));
        date->setFont(UXFont::systemFontOfSizeWeight(11, UXFontWeight::Regular));
        date->setTextColor(UXColor::systemGrayColor());
        // Layout finds title, value and date by their position among the subviews, so this order
        // must not change, and the info button has to come after them.
        tile->addSubview(title);
        tile->addSubview(value);
        tile->addSubview(date);
        const int64_t index = int64_t(i);
        tile->addActionForControlEvents(
            [weak, index](UXControl&) {
                if (auto self = weak.lock()) self->selectItemAtIndex(index);
            },
            UXControlEvents::TouchUpInside);
        std::shared_ptr<UXButton> info;
        // The flags may be fewer than the items; those past the end get no info button.
        if (i < withInfo.size() && withInfo[i]) {
            info = UXButton::initWithFrame({});
            info->_setButtonType(UXButtonType::InfoDark);
            info->addActionForControlEvents(
                [weak, index](UXControl&) {
                    auto self = weak.lock();
                    if (!self) return;
                    if (auto delegate = self->delegate_.lock()) delegate->contextViewDidTapOnInfoButtonAtIndex(*self, index);
                },
                UXControlEvents::TouchUpInside);
            tile->addSubview(info);
        }
        addSubview(tile);
        buttons_.push_back(tile);
        // A null entry is stored for a tile without an info button, so that both lists keep the
        // same index.
        infoButtons_.push_back(info);
    }
    setNeedsLayout();
}

void XJDisplayTypeContextView::selectItemAtIndex(int64_t index) {
    // -1 is neither of the two special positions, so it asks for the smallest scroll that brings
    // the tile into sight.
    selectItemAtIndexScrollPosition(index, -1);
}

void XJDisplayTypeContextView::selectItemAtIndexScrollPosition(int64_t index, int64_t scrollPosition) {
    // An index out of range leaves the selection as it was. Selecting the current item again is
    // not filtered out and reaches the delegate once more.
    if (index < 0 || index >= int64_t(items_.size())) return;
    selectedIndex_ = index;
    // The scroll is only noted here, because tile frames and content size may be out of date until
    // the next layout.
    scrollToSelected_ = scrollPosition == 0 ? Scroll::None : scrollPosition == 16 ? Scroll::Centre : Scroll::IntoSight;
    setNeedsLayout();
    if (auto delegate = delegate_.lock()) delegate->displayTypeContextViewDidSelectItemAtIndex(*this, index);
}

void XJDisplayTypeContextView::_scrollSelectedTile(Scroll how) {
    const double width = bounds().size.width;
    // After setItems the selection is -1, and before the first sizing the width is 0; in both
    // cases there is nothing to scroll to.
    if (how == Scroll::None || selectedIndex_ < 0 || size_t(selectedIndex_) >= buttons_.size() || width <= 0) return;
    const GRRect tile = buttons_[size_t(selectedIndex_)]->frame();
    double x = contentOffset().x;
    if (how == Scroll::Centre) {
        // A tile from 236 to 340 has its middle at 288, so in a strip 320 wide the offset becomes
        // 128 before clamping.
        x = tile.midX() - width / 2;
    } else {
        // The tile and the margin beside it, moving no further than that.
        if (tile.maxX() + kMargin > x + width) x = tile.maxX() + kMargin - width;
        // For a tile from 236 to 340 in a strip 320 wide at offset 0, the test above moves the
        // offset to 32. The left side is tested last, so it wins when the tile and its margins are
        // wider than the strip.
        if (tile.minX() - kMargin < x) x = tile.minX() - kMargin;
    }
    // The inner max keeps the upper bound from going below 0 when the row is narrower than the
    // strip, as clamp needs ordered bounds.
    x = std::clamp(x, 0.0, std::max(0.0, contentSize().width - width));
    if (x != contentOffset().x) setContentOffset({x, 0});
}

// The order matters: widths are measured first, then the content size is set, then the frames, and
// only then is the offset corrected and the selected tile scrolled to, since that reads both.
void XJDisplayTypeContextView::layoutSubviews() {
    UXScrollView::layoutSubviews();
    const GRSize size = bounds().size;
    // Leaves 8 above and below the tile, so a full row of 88 gives tiles 72 high.
    const double height = std::max(0.0, std::min(size.height, kRowHeight) - 16);
    const double inset = 8, valueHeight = 20, dateHeight = 14, infoSide = 22;
    // Each tile as wide as its title needs to show whole on its two lines and its value and date on one,
    // never narrower than the usual tile nor wider than three.
    std::vector<double> widths;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // The width the title cannot use: the insets, and the info button where there is one.
        const double beside = 2 * inset + (infoButtons_[i] ? infoSide : 0);
        double width = kTileWidth;
        const auto& parts = buttons_[i]->subviews();
        // Starts at 1 because the title may wrap and is measured separately below. A value 97.3
        // wide is rounded up to 98 and, with both insets, asks for a tile of 114.
        for (size_t line = 1; line < 3 && line < parts.size(); ++line)
            if (auto label = std::dynamic_pointer_cast<UXLabel>(parts[line]))
                width = std::min(3 * kTileWidth, std::max(width, std::ceil(label->sizeThatFits({0, 0}).width) + 2 * inset));
        if (auto title = buttons_[i]->subviews().empty() ? nullptr : std::dynamic_pointer_cast<UXLabel>(buttons_[i]->subviews().front())) {
            // Measured on as many lines as the text wraps to (the label itself stops at two).
            const double twoLines = 2 * title->font()->lineHeight() + 0.5;
            // The limit has to be lifted before measuring and put back afterwards; with it in
            // place the height could not show that a third line is needed. The tile grows in steps
            // of 4 until the title fits.
            title->setNumberOfLines(0);
            while (width < 3 * kTileWidth && title->sizeThatFits({width - beside, 0}).height > twoLines) width += 4;
            title->setNumberOfLines(2);
        }
        widths.push_back(width);
    }
    // Taking at least one tile keeps the unsigned subtraction from wrapping when there are none.
    // Three usual tiles give 24 + 16 + 312 = 352.
    double rowWidth = 2 * kMargin + double(std::max<size_t>(buttons_.size(), 1) - 1) * kTileSpacing;
    for (double width : widths) rowWidth += width;
    setContentSize({buttons_.empty() ? 0 : rowWidth, size.height});
    double x = kMargin;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const auto& tile = buttons_[i];
        const double tileWidth = widths[i];
        tile->setFrame({x, 8, tileWidth, height});
        x += tileWidth + kTileSpacing;
        // The date on the tile's last line, the value above it, the title in the lines above that (clear of the info button).
        const auto& parts = tile->subviews();
        const auto& info = infoButtons_[i];
        if (parts.size() >= 3) {
            // Worked out from the bottom up: in a tile 72 high the date starts at 54, the value at
            // 34, and the title gets 29 below its top inset of 4.
            const double dateY = std::max(0.0, height - dateHeight - 4), valueY = std::max(0.0, dateY - valueHeight);
            parts[0]->setFrame({inset, 4, tileWidth - 2 * inset - (info ? infoSide : 0), std::max(0.0, valueY - 5)});
            parts[1]->setFrame({inset, valueY, tileWidth - 2 * inset, valueHeight});
            parts[2]->setFrame({inset, dateY, tileWidth - 2 * inset, dateHeight});
        }
        if (info) info->setFrame({tileWidth - infoSide - 4, 4, infoSide, infoSide});
        // The shading is worked out again on each layout, which is why a selection asks for one.
        const bool selected = int64_t(i) == selectedIndex_;
        tile->setBackgroundColor(selected ? UXColor::colorWithRedGreenBlueAlpha(0.82, 0.82, 0.85, 1)
                                          : UXColor::colorWithRedGreenBlueAlpha(0.95, 0.95, 0.97, 1));
    }
    // After the row has become shorter or the strip wider, the old offset could lie past the end,
    // so it is pulled back to the last valid one.
    if (contentOffset().x > std::max(0.0, contentSize().width - size.width)) setContentOffset({std::max(0.0, contentSize().width - size.width), 0});
    // The request is cleared as it is taken, so later layouts do not pull the row back to the
    // selected tile after the user has scrolled away.
    _scrollSelectedTile(std::exchange(scrollToSelected_, Scroll::None));
}

std::shared_ptr<XJDisplayTypeContextTableViewCell> XJDisplayTypeContextTableViewCell::initWithReuseIdentifier(
    std::string reuseIdentifier) {
    auto cell = std::shared_ptr<XJDisplayTypeContextTableViewCell>(new XJDisplayTypeContextTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->contextView_ = XJDisplayTypeContextView::init();
    // The strip is held twice, as the hosted view and under its own type. Hosting another view
    // later would not change what contextView returns.
    cell->setHostedView(cell->contextView_);
    return cell;
}

UXFontRef xj_chartLollipopValueFont() { return UXFont::systemFontOfSizeWeight(24, UXFontWeight::Semibold); }
UXFontRef xj_chartLollipopKeyFont() { return UXFont::systemFontOfSizeWeight(13, UXFontWeight::Medium); }
