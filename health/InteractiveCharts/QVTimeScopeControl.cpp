/*
 * Presents a list of time scopes as a segmented bar or a row of pills and reports the user's pick.
 * The position in timeScopes_ links everything: it is the segment index in the bar and the button
 * tag in the pills, and the base class converts between positions and scopes. A pick changes the
 * selection first and then sends value-changed, so a listener can read the new scope at once.
 * Creation has two steps, because the subclasses' setup needs an object that a shared_ptr already
 * owns.
 */
#include "health/InteractiveCharts/QVTimeScopeControl.h"

#include <algorithm>
#include <cmath>

#include "health/Utilities/QVUtilities.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(_QVTimeScopeControlBar)
KQ_REGISTER_CLASS(_QVTimeScopeControlPill)

namespace {
constexpr int64_t kPillStyle = 1;
constexpr double kPillHeight = 24;
// Added once to the title's width, so it is the total for both sides.
constexpr double kPillPadding = 24;
constexpr double kPillMinimumWidth = 55;

double pixelScale() { return UXScreen::mainScreen()->scale(); }
// Moves a value down to a whole device pixel: at scale 2, 10.3 becomes 20.6 pixels, then 20, which
// is 10.0. The rounding version below gives 21 pixels, or 10.5.
double floorToPixels(double value) { return std::floor(value * pixelScale()) / pixelScale(); }
double roundToPixels(double value) { return std::round(value * pixelScale()) / pixelScale(); }

std::string label(XJTimeScope timeScope, bool shortTextStyle) {
    // A scope without a name gets an empty label instead of being skipped, which keeps segments
    // and buttons lined up with timeScopes_.
    return QVStringForXJTimeScope(timeScope, shortTextStyle).value_or(std::string());
}
}  // namespace

std::shared_ptr<QVTimeScopeControl> QVTimeScopeControl::controlWithFrameStyleTimeScopesShortTextStyle(
    GRRect frame, int64_t style, std::vector<XJTimeScope> timeScopes, bool shortTextStyle) {
    std::shared_ptr<QVTimeScopeControl> control;
    if (style == kPillStyle)
        control = std::shared_ptr<QVTimeScopeControl>(new _QVTimeScopeControlPill());
    else
        control = std::shared_ptr<QVTimeScopeControl>(new _QVTimeScopeControlBar());
    // This virtual call reaches the subclass's setup. It cannot move into a constructor, because
    // the setup calls shared_from_this, which needs the shared_ptr made above.
    control->_initWithFrameTimeScopesShortTextStyle(frame, std::move(timeScopes), shortTextStyle);
    return control;
}

void QVTimeScopeControl::_initWithFrameTimeScopesShortTextStyle(GRRect frame, std::vector<XJTimeScope> timeScopes, bool) {
    _initWithFrame(frame);
    timeScopes_ = std::move(timeScopes);
}

XJTimeScope QVTimeScopeControl::_timeScopeForIndex(int64_t index) const {
    // An index outside the list, such as -1 for no selection or 3 with three scopes, gives the
    // first scope. Week is the answer only when the list is empty.
    if (index < 0 || size_t(index) >= timeScopes_.size()) return timeScopes_.empty() ? XJTimeScopeWeek : timeScopes_.front();
    return timeScopes_[size_t(index)];
}

int64_t QVTimeScopeControl::_indexForTimeScope(XJTimeScope timeScope) const {
    auto found = std::find(timeScopes_.begin(), timeScopes_.end(), timeScope);
    return found == timeScopes_.end() ? 0 : int64_t(found - timeScopes_.begin());
}

void _QVTimeScopeControlBar::_initWithFrameTimeScopesShortTextStyle(GRRect frame, std::vector<XJTimeScope> timeScopes,
                                                                    bool shortTextStyle) {
    // The base has to run first, since it stores the scopes. The parameter is moved from here, so
    // the loop below reads the stored list.
    QVTimeScopeControl::_initWithFrameTimeScopesShortTextStyle(frame, std::move(timeScopes), shortTextStyle);
    setAutoresizingMask(UXViewAutoresizing::FlexibleWidth);
    std::vector<std::string> items;
    for (XJTimeScope timeScope : this->timeScopes()) items.push_back(label(timeScope, shortTextStyle));
    segments_ = UXSegmentedControl::initWithItems(std::move(items));
    segments_->setAutoresizingMask(UXViewAutoresizing::FlexibleWidth);
    segments_->setSelectedSegmentIndex(0);
    // The bar owns the segments and the segments hold this action, so a strong capture would form
    // a cycle and keep both alive.
    std::weak_ptr<_QVTimeScopeControlBar> weak = std::static_pointer_cast<_QVTimeScopeControlBar>(shared_from_this());
    segments_->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto bar = weak.lock()) bar->_segmentValueChanged(sender);
        },
        UXControlEvents::ValueChanged);
    addSubview(segments_);
}

// The bar keeps no copy of the selection: selectedTimeScope reads the segment index directly, so
// passing the event on is enough.
void _QVTimeScopeControlBar::_segmentValueChanged(UXControl&) { sendActionsForControlEvents(UXControlEvents::ValueChanged); }

XJTimeScope _QVTimeScopeControlBar::selectedTimeScope() const { return _timeScopeForIndex(segments_->selectedSegmentIndex()); }

void _QVTimeScopeControlBar::setSelectedTimeScope(XJTimeScope timeScope) {
    segments_->setSelectedSegmentIndex(_indexForTimeScope(timeScope));
}

void _QVTimeScopeControlBar::layoutSubviews() {
    const GRRect b = bounds();
    const double pixel = 1 / pixelScale();
    // The pixel moves from the bottom margin to the top one, so together they stay 13 at any
    // scale. At scale 2 they are 11 and 2, which leaves segments 31 high in a bar of 44.
    const double top = 10.5 + pixel, side = 4, bottom = 2.5 - pixel;
    segments_->setFrame({roundToPixels(b.x() + side), roundToPixels(b.y() + top), roundToPixels(b.width() - 2 * side),
                         roundToPixels(b.height() - top - bottom)});
}

void _QVTimeScopeControlPill::_initWithFrameTimeScopesShortTextStyle(GRRect frame, std::vector<XJTimeScope> timeScopes,
                                                                     bool shortTextStyle) {
    QVTimeScopeControl::_initWithFrameTimeScopesShortTextStyle(frame, std::move(timeScopes), shortTextStyle);
    _generateButtonsWithTimeScopesShortTextStyle(this->timeScopes(), shortTextStyle);
}

void _QVTimeScopeControlPill::_generateButtonsWithTimeScopesShortTextStyle(const std::vector<XJTimeScope>& timeScopes,
                                                                           bool shortTextStyle) {
    auto self = std::static_pointer_cast<_QVTimeScopeControlPill>(shared_from_this());
    for (size_t index = 0; index < timeScopes.size(); ++index) {
        auto button = UXButton::initWithFrame(GRRect::zero());
        button->_setButtonType(UXButtonType::Custom);
        button->setTitleColorForState(UXColor::colorWithWhiteAlpha(0.5, 1), UXControlState::Normal);
        button->setTitleColorForState(UXColor::whiteColor(), UXControlState::Selected);
        button->setBackgroundColor(UXColor::clearColor());
        button->addTargetActionForControlEvents(self, &_QVTimeScopeControlPill::_buttonSelected, UXControlEvents::TouchUpInside);
        button->setTitleForState(label(timeScopes[index], shortTextStyle), UXControlState::Normal);
        button->titleLabel()->setFont(UXFont::systemFontOfSize(12));
        // Half of kPillHeight, which makes the ends full half circles; the two values must change
        // together.
        button->setCornerRadius(12);
        // The tag carries the button's position to _buttonSelected, which has only the sender to
        // go by.
        button->setTag(int64_t(index));
        addSubview(button);
        buttons_.push_back(button);
    }
    // Runs after the loop because the buttons must exist before one can be highlighted.
    _setSelectedButtonIndex(0);
}

void _QVTimeScopeControlPill::layoutSubviews() {
    const GRRect b = bounds();
    const std::vector<double> centres = UXEqualSlotCentres(b.width(), buttons_.size());
    for (size_t index = 0; index < buttons_.size(); ++index) {
        const double fitted = buttons_[index]->titleLabel()->sizeThatFits({b.width(), b.height()}).width;
        // A title 20 wide needs 44 and is raised to the minimum of 55; one 40 wide gets 64.
        const double width = std::max(fitted + kPillPadding, kPillMinimumWidth);
        // Only the centres are snapped to pixels. The edges follow from the width, so a centre of
        // 80 with a width of 55 starts at 52.5.
        const double centreX = floorToPixels(centres[index]), centreY = floorToPixels(b.height() / 2);
        buttons_[index]->setFrame({centreX - width / 2, centreY - kPillHeight / 2, width, kPillHeight});
    }
}

// The index is stored unchecked. One without a button highlights nothing, and selectedTimeScope
// then reports the first scope through the base's fallback.
void _QVTimeScopeControlPill::_setSelectedButtonIndex(int64_t index) {
    selectedButtonIndex_ = index;
    _deselectAllButtons();
    _selectButtonAtIndex(index);
}

void _QVTimeScopeControlPill::_deselectAllButtons() {
    // Clearing each button means the previous selection need not be known, which matters because
    // selectedButtonIndex_ already holds the new one.
    for (const auto& button : buttons_) {
        button->setBackgroundColor(UXColor::clearColor());
        button->setSelected(false);
    }
}

void _QVTimeScopeControlPill::_selectButtonAtIndex(int64_t index) {
    if (index < 0 || size_t(index) >= buttons_.size()) return;
    buttons_[size_t(index)]->setSelected(true);
    buttons_[size_t(index)]->setBackgroundColor(XJHealthKeyColor());
}

void _QVTimeScopeControlPill::_buttonSelected(UXControl& sender) {
    // The selection is updated before the event goes out, so listeners read the new scope. Tapping
    // the pill that is already selected sends the event again.
    _setSelectedButtonIndex(sender.tag());
    sendActionsForControlEvents(UXControlEvents::ValueChanged);
}
