#pragma once

// The thin strip of seven one-letter weekday names over calendar rows, from
// the calendar's first weekday, weekend days grey. Its columns line up with
// the week rows' (the same 5-point side margin and seven equal columns).
// Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVWeekdayHeaderPaletteView : public UXView {
    KQ_CLASS(QVWeekdayHeaderPaletteView, UXView)
public:
    static std::shared_ptr<QVWeekdayHeaderPaletteView> initWithFrame(GRRect frame);
    // Right to left, the first weekday's letter stands at the right.
    static std::shared_ptr<QVWeekdayHeaderPaletteView> initWithFrameShouldSupportRTL(GRRect frame, bool shouldSupportRTL);

    static UXFontRef weekdayFont();
    static double preferredHeight();

    // Left to right on screen.
    const std::vector<std::shared_ptr<UXLabel>>& weekdayLabels() const { return weekdayLabels_; }

    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

protected:
    QVWeekdayHeaderPaletteView() = default;

private:
    void _applyFont();

    std::vector<std::shared_ptr<UXLabel>> weekdayLabels_;
};
