/*
 * Turns usage times into text and judges whether a row's title and value fit side by side. The fit
 * test measures both strings in a throwaway label at the cell's font size, so its answer rests on
 * label measuring.
 */
#include "platform/settingskit/XTUsageFormat.h"

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScreen.h"

namespace {

double textWidth(const std::string& text, const UXFontRef& font) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(font);
    label->setText(text);
    return label->sizeThatFits(GRSize(1e6, 1e6)).width;
}

// A title-value cell: side margins and the gap between title and value.
constexpr double kCellMargin = 15, kTitleValueGap = 8, kCellFontSize = 17;

}  // namespace

std::string XTLocalizedTimeStringWithDays(int64_t seconds, bool abbreviated) {
    if (seconds < 0) seconds = 0;
    // Each unit takes what the larger one leaves over: 273600 seconds gives 3 days, 4 hours and 0
    // minutes. Leftover seconds are dropped, so 59 reads as 0 minutes.
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    std::string out;
    auto part = [&](int64_t n, const char* unit, const char* shortUnit) {
        if (!out.empty()) out += abbreviated ? " " : ", ";
        out += std::to_string(n);
        out += abbreviated ? std::string(shortUnit) : ' ' + std::string(unit) + (n == 1 ? "" : "s");
    };
    // Zero hours still show after days: 86400 gives "1 day, 0 hours, 0 minutes".
    if (days) part(days, "day", "d");
    if (days || hours) part(hours, "hour", "h");
    part(minutes, "minute", "m");
    return out;
}

bool XTTitleValueRowFitsWidth(const std::string& title, const std::string& value, double width) {
    const UXFontRef font = UXFont::systemFontOfSize(kCellFontSize);
    // A title and a value of 100 points each need 100 + 8 + 100 + 30 = 238 points.
    return textWidth(title, font) + kTitleValueGap + textWidth(value, font) + 2 * kCellMargin <= width;
}

UXFontRef XTTableHeaderFont() { return UXFont::systemFontOfSize(13); }
UXColorRef XTTableHeaderTextColor() { return UXColor::colorWithWhiteAlpha(0.43, 1); }

double XTTableBackgroundInset() {
    return UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad ? 30 : 0;
}
