// Pictures of alerts and action sheets: the rest of the model is in
// UXNavigationController.cpp, beside the presentation it relies on.

#include "platform/ui/UXAlertController.h"

#include <algorithm>

#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXTextLayout.h"

namespace {

constexpr double kAlertWidth = 270, kAlertRow = 44, kSheetRow = 57, kSheetMargin = 8;

// One part of the heading with its look; a part with empty text takes no room.
struct AlertText {
    std::string text;
    UXFontRef font;
    UXColorRef color;
};

UXAttributedStringRef centred(const AlertText& part)
{
    UXTextAttributes attributes = UXTextAttributes::withFont(part.font);
    attributes.foregroundColor = part.color;
    attributes.paragraphStyle = UXParagraphStyle{UXTextAlignment::Center, UXLineBreakMode::ByTruncatingTail};
    return UXAttributedString::initWithString(part.text, attributes);
}

double heightOf(const AlertText& part, double width)
{
    // Wrapped line count times line height: three lines of 16 points give 48. The width must match
    // the one used for drawing, or the box would not fit its text.
    return part.text.empty() ? 0 : double(UXBreakTextIntoLines(part.text, part.font, width).size()) * part.font->lineHeight();
}

// The title and message block at the top of a box; its height.
double drawHeading(UXGraphicsContext& context, const std::vector<AlertText>& parts, GRRect box, double padding, bool draw)
{
    // Called twice per box, first with `draw` false to measure and then to paint, so both passes
    // share one layout. Measuring may use a box at y 0 because only the distance from the box's
    // top is returned.
    double y = box.y() + padding;
    bool any = false;
    for (const auto& part : parts) {
        if (part.text.empty()) continue;
        const double height = heightOf(part, box.width() - 32);
        if (draw) kq::detail::drawWrappedTextInRect(context, centred(part), {box.x() + 16, y, box.width() - 32, height});
        y += height + 4;
        any = true;
    }
    // Takes back the gap after the last part and adds the bottom padding. With padding 20 and
    // parts 20 and 16 high, y has moved 64, giving 80. Without text the result is 0, not two
    // paddings.
    return any ? y - box.y() - 4 + padding : 0;
}

UXColorRef actionColor(const UXAlertAction& action, const UXColorRef& tint)
{
    // Tested first, so a disabled destructive action is grey, not red.
    if (!action.isEnabled()) return UXColor::colorWithWhiteAlpha(0.6, 1);
    return action.style() == UXAlertActionStyle::Destructive ? UXColor::systemRedColor() : tint;
}

UXFontRef actionFont(const UXAlertAction& action, const std::shared_ptr<UXAlertAction>& preferred, bool sheet)
{
    // The preferred action is matched by address: another action with the same title is not
    // emphasised.
    const bool strong = action.style() == UXAlertActionStyle::Cancel || preferred.get() == &action;
    return UXFont::systemFontOfSizeWeight(sheet ? 20 : 17, strong ? UXFontWeight::Semibold : UXFontWeight::Regular);
}

void drawAction(UXGraphicsContext& context, const UXAlertAction& action, GRRect row, const UXColorRef& tint, const UXFontRef& font)
{
    const UXColorRef color = actionColor(action, tint);
    GRRect text = row;
    if (const auto& image = action.image()) {
        kq::detail::drawImage(context, image, kq::detail::contentModeRect(image->size(), {row.x() + 16, row.y() + 12, 30, row.height() - 24},
                                                                          UXViewContentMode::ScaleAspectFit),
                              color);
        // The title starts 8 points after the 30-point image column (16 + 30 + 8 = 54) and ends 16
        // short of the row's right edge.
        text = {row.x() + 54, row.y(), row.width() - 70, row.height()};
    }
    kq::detail::drawTextInRect(context, action.title(), font, color, text, action.image() ? UXTextAlignment::Left : UXTextAlignment::Center);
    if (action.isChecked()) kq::detail::drawCheckmark(context, {row.maxX() - 34, row.midY() - 6, 16, 12}, tint, 2);
}

}  // namespace

void UXAlertController::_drawOverViewInContext(UXGraphicsContext& context)
{
    // Emptied before the size check, so a view without area does not keep the boxes of an earlier
    // drawing.
    drawnBoxes_.clear();
    const GRSize size = view()->bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    // The dimming is translucent and hides nothing fully, so it is not recorded among the drawn
    // boxes.
    kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, UXColor::colorWithWhiteAlpha(0, 0.4));
    const UXColorRef tint = kq::detail::effectiveTintColor(*view());
    const UXColorRef box = UXColor::colorWithWhiteAlpha(0.97, 1), line = UXColor::colorWithWhiteAlpha(0.8, 1);
    const bool sheet = style_ == UXAlertControllerStyle::ActionSheet;
    const std::vector<AlertText> heading = {
        {title_.value_or(""), UXFont::systemFontOfSizeWeight(sheet ? 13 : 17, UXFontWeight::Semibold),
         sheet ? UXColor::systemGrayColor() : UXColor::blackColor()},
        {message_.value_or(""), UXFont::systemFontOfSize(13), sheet ? UXColor::systemGrayColor() : UXColor::blackColor()},
    };
    if (!sheet) {
        const GRRect probe{(size.width - kAlertWidth) / 2, 0, kAlertWidth, 0};
        // The height must be known before the box can be centred, hence the measuring pass. A
        // heading without text measures 0 and is raised to 20, which keeps the first row below the
        // 13-point rounded corners.
        const double head = std::max(drawHeading(context, heading, probe, 20, false), 20.0);
        // Exactly two actions share one row, 135 points each; any other number is stacked, so
        // three take 132 points. In a 375 by 667 view with a heading of 80, two actions make a box
        // 124 high at x 52.5, y 271.5.
        const bool sideBySide = actions_.size() == 2;
        const double rows = sideBySide ? kAlertRow : kAlertRow * double(actions_.size());
        const double height = head + rows;
        const GRRect alert{probe.x(), (size.height - height) / 2, kAlertWidth, height};
        kq::detail::fillRoundedRect(context, alert, kBoxCornerRadius, box);
        drawnBoxes_.push_back(alert);
        // Painted after the box fill, which would otherwise cover the text.
        drawHeading(context, heading, alert, 20, true);
        double y = alert.y() + head;
        for (size_t i = 0; i < actions_.size(); ++i) {
            const auto& action = *actions_[i];
            const GRRect row = sideBySide ? GRRect{alert.x() + double(i) * kAlertWidth / 2, y, kAlertWidth / 2, kAlertRow}
                                          : GRRect{alert.x(), y + double(i) * kAlertRow, kAlertWidth, kAlertRow};
            kq::detail::strokeLine(context, {alert.x(), row.y()}, {alert.maxX(), row.y()}, line, 0.5);
            if (sideBySide && i == 1) kq::detail::strokeLine(context, {row.x(), row.y()}, {row.x(), row.maxY()}, line, 0.5);
            drawAction(context, action, row, tint, actionFont(action, preferredAction_, false));
        }
        return;
    }
    // An action sheet: its actions in one box at the bottom, the cancel action in a box of its own below.
    std::vector<const UXAlertAction*> shown;
    // These raw pointers borrow from `actions_`, which must not change while the sheet is drawn.
    // The cancel action is taken out wherever it was added; the others keep their order.
    const UXAlertAction* cancel = nullptr;
    for (const auto& action : actions_) {
        if (action->style() == UXAlertActionStyle::Cancel) cancel = action.get();
        else shown.push_back(action.get());
    }
    // A 375-point view gives a width of 359 at x 8; a 768-point one is capped at 400 and centred
    // at x 184.
    const double width = std::min(size.width - 2 * kSheetMargin, 400.0), x = (size.width - width) / 2;
    // The sheet is laid out upwards from here, above the safe area. In a view 667 high without an
    // inset, this is 659; a cancel row then starts at 602 and the group must end at 594.
    double bottom = size.height - kSheetMargin - view()->safeAreaInsets().bottom;
    if (cancel) {
        const GRRect row{x, bottom - kSheetRow, width, kSheetRow};
        kq::detail::fillRoundedRect(context, row, kBoxCornerRadius, UXColor::whiteColor());
        drawnBoxes_.push_back(row);
        drawAction(context, *cancel, row, tint, actionFont(*cancel, preferredAction_, true));
        bottom = row.y() - kSheetMargin;
    }
    const GRRect probe{x, 0, width, 0};
    const double head = drawHeading(context, heading, probe, 14, false);
    const double height = head + kSheetRow * double(shown.size());
    // With no heading and no action but cancel there is no group, so no empty box is painted or
    // recorded.
    if (height <= 0) return;
    const GRRect group{x, bottom - height, width, height};
    kq::detail::fillRoundedRect(context, group, kBoxCornerRadius, box);
    drawnBoxes_.push_back(group);
    drawHeading(context, heading, group, 14, true);
    for (size_t i = 0; i < shown.size(); ++i) {
        const GRRect row{x, group.y() + head + double(i) * kSheetRow, width, kSheetRow};
        // Without a heading the first row gets no line, as it would lie along the box's top edge.
        if (i > 0 || head > 0) kq::detail::strokeLine(context, {x, row.y()}, {x + width, row.y()}, line, 0.5);
        drawAction(context, *shown[i], row, tint, actionFont(*shown[i], preferredAction_, true));
    }
}
