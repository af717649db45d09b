#pragma once

// One entry of the hourly belt: time, chance of precipitation, condition
// image and detail line, placed by hand on baselines that scale with the
// user's text size. Also the fonts and the height rule the belt sizes with.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"

// The cell metrics, in this order (the belt chooses one record by device).
struct YBHourlyForecastCellLayout {
    double timeBaseline;
    double precipitationBaselineOffset;
    double spacingAboveImage;
    double imageSize;
    double spacingBelowImage;
    double temperatureBaselineFromBottom;
    double horizontalPaddingFactor;
};
inline constexpr YBHourlyForecastCellLayout kYBHourlyForecastCellLayoutDefault{25, 16, 3, 40, 18, 17, 21.0 / 22.0};
inline constexpr YBHourlyForecastCellLayout kYBHourlyForecastCellLayoutShort{19, 15, 0, 37, 12, 13, 39.0 / 22.0};

class HourlyForecastCell : public UXCollectionViewCell {
    KQ_CLASS(HourlyForecastCell, UXCollectionViewCell)

public:
    static std::shared_ptr<HourlyForecastCell> initWithFrame(GRRect frame);
    // What a collection view makes on dequeue.
    static std::shared_ptr<HourlyForecastCell> init() { return initWithFrame({}); }

    // Fetched anew on each call (they follow the text size); short devices use smaller styles.
    static UXFontRef timeFont();
    static UXFontRef boldTimeFont();
    static UXFontRef precipitationFont();
    static UXFontRef temperatureFont();
    static UXFontRef boldTemperatureFont();
    static double heightForLayout(const YBHourlyForecastCellLayout& layout);

    // Event types: 0 hour, 1 sunrise, 2 sunset, 3 now.
    void setTimeHourlyEventType(const std::string& time, uint64_t eventType);
    void setPrecipitation(double fraction);
    void setDetailBold(const std::optional<std::string>& detail, bool bold);
    void setImage(UXImageRef image);
    void clearCellContent();
    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<UXLabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UXLabel>& percentChanceLabel() const { return percentChanceLabel_; }
    const std::shared_ptr<UXImageView>& conditionImageView() const { return conditionImageView_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::optional<std::string>& time() const { return time_; }
    const std::optional<std::string>& detail() const { return detail_; }
    bool hasBoldDetail() const { return hasBoldDetail_; }
    UXEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UXEdgeInsets inset)
    {
        contentInset_ = inset;
        setNeedsLayout();
    }

protected:
    HourlyForecastCell() = default;

private:
    std::shared_ptr<UXLabel> timeLabel_, percentChanceLabel_, detailLabel_;
    std::shared_ptr<UXImageView> conditionImageView_;
    std::optional<std::string> time_, detail_;
    bool hasBoldDetail_ = false;
    UXEdgeInsets contentInset_;
};
