#pragma once

// The week palette's header: the seven weekday letters in the order of the
// fitness week, in the ring strip's columns, a marker behind the day the
// history shows (in the move colour when it is today), today's letter in
// the move colour when it shares the marked day's week, a "goal" caption
// that slides in with the month calendar's sideways pan, and a hairline at
// the bottom. Main thread.

#include <memory>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextLayer.h"
#include "platform/ui/UXView.h"

class WeekPaletteTappableDay : public UXLayer {
    KQ_CLASS(WeekPaletteTappableDay, UXLayer)

public:
    static std::shared_ptr<WeekPaletteTappableDay> init();
    void setFontTextColor(UXFontRef font, UXColorRef textColor);
    void setTextColorHighlighted(bool highlighted);
    // `activity`: the marker in the move colour, else dark grey.
    void setCircleHiddenUpdateCircleColor(bool hidden, bool activity);
    // A disc when about square, else a rectangle of radius 8; the letter centred.
    void layoutSublayers();
    const std::shared_ptr<UXLayer>& circle() const { return circle_; }
    const std::shared_ptr<UXTextLayer>& weekDayLabel() const { return weekDayLabel_; }

protected:
    WeekPaletteTappableDay() = default;

private:
    UXFontRef dayFont_;
    UXColorRef dayTextColor_;
    std::shared_ptr<UXLayer> circle_;
    std::shared_ptr<UXTextLayer> weekDayLabel_;
};

class PaletteWeekdayHeaderView : public UXView {
    KQ_CLASS(PaletteWeekdayHeaderView, UXView)

public:
    static std::shared_ptr<PaletteWeekdayHeaderView> initWithFrame(GRRect frame);

    void layoutSubviews() override;
    bool isExpanded() const { return isExpanded_; }
    // Collapsing hides the marker and today's colour; expanding restores nothing by itself.
    void setIsExpanded(bool expanded);
    void highlightWeekdayLabelForDateAndSetDay(const KQDate& date);
    // Negative or final: 0; above 1: 1; a change under 0.01 moves nothing unless final.
    void transitionPercentFinal(double percent, bool final);
    // Very short letters everywhere but in Arabic, which takes the short names.
    static bool _shouldUseVeryShortWeekdays();

    const std::vector<std::shared_ptr<WeekPaletteTappableDay>>& weekdayLabels() const { return weekdayLabels_; }
    const std::shared_ptr<UXTextLayer>& goalsLabel() const { return goalsLabel_; }
    const std::shared_ptr<UXView>& bottomBorder() const { return bottomBorder_; }
    const std::shared_ptr<WeekPaletteTappableDay>& highlightedDay() const { return highlightedDay_; }
    const std::shared_ptr<WeekPaletteTappableDay>& markedAsTodayDay() const { return markedAsTodayDay_; }
    double transitionPercent() const { return transitionPercent_; }

protected:
    PaletteWeekdayHeaderView() = default;

private:
    double letterWidth() const;
    GRSize captionSize() const;

    UXFontRef weekdaysFont_;
    std::shared_ptr<UXView> weekdayView_;
    std::shared_ptr<UXTextLayer> goalsLabel_;
    std::vector<std::shared_ptr<WeekPaletteTappableDay>> weekdayLabels_;
    std::shared_ptr<WeekPaletteTappableDay> highlightedDay_, markedAsTodayDay_;
    std::shared_ptr<UXView> bottomBorder_;
    bool isExpanded_ = false;
    double transitionPercent_ = 0;
};
