#pragma once

// The details block at the foot of a city page: up to twelve title / value
// pairs, two to a row (even details leading, odd trailing) or stacked in one
// column when any pair is wider than half the width, with one-pixel dividers
// between rows. It measures itself and places its labels by hand on their
// baselines, and skips the work when nothing that matters changed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

// A width that is no intrinsic metric.
inline constexpr double kYBNoIntrinsicMetric = -1;

class YBCityDetailsView : public UXView {
    KQ_CLASS(YBCityDetailsView, UXView)

public:
    static constexpr int64_t kDetailCount = 12;
    static std::shared_ptr<YBCityDetailsView> initWithFrame(GRRect frame);

    // Languages whose scripts need more line height than the fonts give: "th", "hi".
    static const std::set<std::string>& excessiveHeightLanguages();

    // The row height; sets the title and value insets.
    double defaultLineHeight();

    const std::shared_ptr<UXLabel>& titleLabelForDetail(int64_t detail);
    const std::shared_ptr<UXLabel>& valueLabelForDetail(int64_t detail);
    void setTitleValueForDetail(const std::string& title, const std::string& value, int64_t detail);
    void setTitleAttributedValueForDetail(const std::string& title, const UXAttributedStringRef& value, int64_t detail);
    void clearDetailsTextForDetail(int64_t detail);
    void clearDetailsText();

    const std::shared_ptr<YBWeatherCityViewLayoutOptions>& layoutOptions() const { return layoutOptions_; }
    void setLayoutOptions(const std::shared_ptr<YBWeatherCityViewLayoutOptions>& options);
    uint64_t lastDetailToShow() const { return lastDetailToShow_; }
    void setLastDetailToShow(uint64_t last);
    double safeAreaInsetX() const { return safeAreaInsetX_; }
    void setSafeAreaInsetX(double inset) { safeAreaInsetX_ = inset; }

    void prepareLayoutForSubviewsOfWidth(double width);
    GRSize intrinsicContentSize() const;
    void layoutSubviews() override;
    bool shouldRelayoutSubviewsWithFrame(GRRect frame) const;
    void positionSubviews();
    void resizeLabelWithMaxWidthAndOrigin(UXLabel& label, double maxWidth, GRPoint origin);
    void resetDividers();
    static double widthForTextWithFontAndHeight(const std::string& text, const UXFont& font, double height);
    static double widthForAttributedTextAndHeight(const UXAttributedString& text, double height);

    bool weatherDetailStacked() const { return stacked_; }
    bool contentChanged() const { return contentChanged_; }
    double lineHeight() const { return lineHeight_; }
    const std::vector<std::shared_ptr<UXView>>& dividers() const { return dividers_; }
    const UXEdgeInsets& titleLabelInsets() const { return titleInsets_; }
    const UXEdgeInsets& valueLabelInsets() const { return valueInsets_; }
    UXFontRef titleFont() const { return titleFont_; }
    UXFontRef valueFont() const { return valueFont_; }
    GRRect previousFrame() const { return previousFrame_; }
    const std::string& previousSizeCategory() const { return previousSizeCategory_; }
    // How often the labels were placed (tests).
    int _positionCount() const { return positions_; }

protected:
    YBCityDetailsView() = default;

private:
    double titleLineHeight() const;
    double valueLineHeight() const;
    double textWidth(const std::map<int64_t, std::shared_ptr<UXLabel>>& labels, int64_t detail, double height) const;

    bool stacked_ = false;
    bool contentChanged_ = false;
    uint64_t lastDetailToShow_ = 0;
    std::shared_ptr<YBWeatherCityViewLayoutOptions> layoutOptions_;
    double safeAreaInsetX_ = 0;
    UXFontRef valueFont_, titleFont_;
    double lineHeight_ = 0;
    std::map<int64_t, std::shared_ptr<UXLabel>> titleLabels_, valueLabels_;
    std::vector<std::shared_ptr<UXView>> dividers_;
    std::string previousSizeCategory_;
    UXEdgeInsets titleInsets_, valueInsets_;
    GRRect previousFrame_;
    int positions_ = 0;
};
