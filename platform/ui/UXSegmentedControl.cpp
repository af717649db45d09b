/*
 * Lays out, draws and hit-tests a row of equal segments. Touches and drawing divide the bounds by
 * the number of titles, and the two slot functions at the top offer that arithmetic to other rows
 * too. initWithItems fixes the number of titles; later calls replace single titles, so a valid
 * selected_ stays valid. Drawing reads the selection and the fonts stored per state.
 */
#include "platform/ui/UXSegmentedControl.h"

#include <cmath>

#include <algorithm>

#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXTextMeasurement.h"

KQ_REGISTER_CLASS(UXSegmentedControl)

std::vector<double> UXEqualSlotCentres(double width, size_t count) {
    std::vector<double> centres;
    if (count == 0) return centres;
    const double slot = width / double(count);
    // Midway between the slot's two edges: width 300 and 3 slots give 50, 150 and 250.
    for (size_t i = 0; i < count; ++i) centres.push_back((slot * double(i) + slot * double(i + 1)) / 2);
    return centres;
}

int64_t UXEqualSlotIndexAt(double x, double width, size_t count) {
    if (count == 0) return -1;
    if (width <= 0) return 0;
    // With width 300 and 3 slots, x 250 gives 2. The clamp turns x 300 (index 3) into 2 and a
    // negative x into 0.
    const double index = std::floor(x / (width / double(count)));
    return int64_t(std::clamp(index, 0.0, double(count - 1)));
}

std::shared_ptr<UXSegmentedControl> UXSegmentedControl::initWithItems(std::vector<std::string> items) {
    auto control = std::shared_ptr<UXSegmentedControl>(new UXSegmentedControl());
    control->titles_ = std::move(items);
    return control;
}

void UXSegmentedControl::setSelectedSegmentIndex(int64_t index) {
    selected_ = index >= 0 && size_t(index) < titles_.size() ? index : kNoSegment;
}

void UXSegmentedControl::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    if (touches.empty() || !isEnabled()) return;
    const GRPoint at = touches.front()->locationInView(this);
    if (!pointInsideWithEvent(at, event)) return;
    const int64_t index = UXEqualSlotIndexAt(at.x, bounds().size.width, titles_.size());
    // Lifting over the segment already selected sends nothing.
    if (index < 0 || index == selected_) return;
    selected_ = index;
    sendActionsForControlEvents(UXControlEvents::ValueChanged);
}

void UXSegmentedControl::setTitleForSegmentAtIndex(std::string title, size_t index)
{
    if (index < titles_.size()) titles_[index] = std::move(title);
}

void UXSegmentedControl::_selectSegmentAsUser(int64_t index)
{
    if (index < 0 || index >= int64_t(titles_.size())) return;
    selected_ = index;
    sendActionsForControlEvents(UXControlEvents::ValueChanged);
}

UXFontRef UXSegmentedControl::titleFontForState(UXControlState state) const {
    auto found = titleFonts_.find(state);
    // There is no fall-back from one state to another: with a font set for Normal alone, Selected
    // still gets the system font.
    return found != titleFonts_.end() ? found->second : UXFont::systemFontOfSize(13);
}

void UXSegmentedControl::setTitleFontForState(UXFontRef font, UXControlState state) { titleFonts_[state] = std::move(font); }

GRSize UXSegmentedControl::sizeThatFits(GRSize) const {
    const UXFontRef font = titleFontForState(UXControlState::Normal);
    double widest = 0;
    for (const auto& title : titles_) widest = std::max(widest, UXTextBoundingSizeWithLineFragments(title, font, {1e6, 1e6}).width);
    // Three titles, the widest 40 points, give (40 + 24) * 3 = 192 wide.
    return {(widest + 24) * double(titles_.size()), std::max(28.0, font->lineHeight() + 8)};
}

void UXSegmentedControl::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0 || titles_.empty()) return;
    const UXColorRef tint = kq::detail::withAlpha(kq::detail::effectiveTintColor(*this), isEnabled() ? 1 : 0.4);
    const double width = size.width / double(titles_.size());
    for (size_t i = 0; i < titles_.size(); ++i) {
        const GRRect segment{double(i) * width, 0, width, size.height};
        const bool selected = int64_t(i) == selected_;
        // A lone segment fills the whole outline, so its fill takes the outline's corner radius of
        // 4.
        if (selected) kq::detail::fillRoundedRect(context, segment, titles_.size() == 1 ? 4 : 0, tint);
        if (i > 0) kq::detail::strokeLine(context, {segment.x(), 0}, {segment.x(), size.height}, tint, 1);
        kq::detail::drawTextInRect(context, titles_[i], titleFontForState(selected ? UXControlState::Selected : UXControlState::Normal),
                                   selected ? UXColor::whiteColor() : tint, {segment.x() + 4, 0, width - 8, size.height},
                                   UXTextAlignment::Center);
    }
    // Inset by half a point so that the one-point stroke lies inside the bounds; drawn last, over
    // the fill.
    kq::detail::strokeRoundedRect(context, {0.5, 0.5, size.width - 1, size.height - 1}, 4, tint, 1);
}
