#pragma once

// The hourly belt of a city page: a horizontal collection of hourly cells
// (now, each coming hour, sunrise and sunset), sized from a fixed metric
// record, with temperature texts from one cache shared by every belt.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "weather/citypage/HourlyForecastCell.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

class HourlyScrollerBeltDelegate {
public:
    virtual ~HourlyScrollerBeltDelegate() = default;
    virtual std::optional<WeatherTemperature> currentTemperature() = 0;
    virtual int64_t currentHourIndex() = 0;
    virtual int64_t currentCondition() = 0;
    virtual std::vector<WeatherHourlyForecast> hourlyForecasts() = 0;
    virtual int32_t temperatureUnit() = 0;
    virtual bool isDay() = 0;
    virtual uint64_t sunriseTime() = 0;
    virtual uint64_t sunsetTime() = 0;
    virtual uint64_t observationTime() = 0;
    virtual void didBeginScrolling() = 0;
    virtual void didEndScrolling() = 0;
};

// Flips in a right-to-left interface, so the first entry is at the right edge.
class HourlyScrollerBeltLayout : public UXCollectionViewFlowLayout {
    KQ_CLASS(HourlyScrollerBeltLayout, UXCollectionViewFlowLayout)

public:
    static std::shared_ptr<HourlyScrollerBeltLayout> init();
    bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }

protected:
    HourlyScrollerBeltLayout() = default;
};

// Posted (internal installs with "EasyConditionToggling") with the scrolled fraction.
inline constexpr const char* kYBUpdateBackgroundSunHeightNotification = "UpdateBackgroundSunHeight";

class HourlyScrollerBeltView : public UXCollectionView,
                               public UXCollectionViewDataSource,
                               public UXCollectionViewDelegateFlowLayout,
                               public UXScrollViewDelegate {
    KQ_CLASS(HourlyScrollerBeltView, UXCollectionView)

public:
    static std::shared_ptr<HourlyScrollerBeltView> initWithFrame(GRRect frame);
    ~HourlyScrollerBeltView() override;

    // Chosen once per process: the short record on short devices.
    static const YBHourlyForecastCellLayout& currentLayout();
    // The cell height for that record at the current text size.
    static double height();
    GRSize sizeThatFits(GRSize size) const override { return {size.width, height()}; }

    std::shared_ptr<HourlyScrollerBeltDelegate> hourlyScrollerDelegate() const { return delegate_.lock(); }
    void setHourlyScrollerDelegate(const std::shared_ptr<HourlyScrollerBeltDelegate>& delegate);
    const std::shared_ptr<WeatherTemperatureFormatter>& temperatureFormatter() const { return formatter_; }
    void setTemperatureFormatter(std::shared_ptr<WeatherTemperatureFormatter> formatter);
    const std::shared_ptr<YBWeatherCityViewLayoutOptions>& layoutOptions() const { return layoutOptions_; }
    void setLayoutOptions(std::shared_ptr<YBWeatherCityViewLayoutOptions> options) { layoutOptions_ = std::move(options); }
    const std::vector<WeatherHourlyEntry>& forecasts() const { return forecasts_; }

    void prepareForReuse() { forecasts_.clear(); }
    void updateForecasts(const std::vector<WeatherHourlyForecast>& raw);
    void checkIfNeedToUseCustomForecasts();

    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath path) override;
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                      UXIndexPath path) override;
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();
    // The belt is its own scroll delegate: a finger's drag reports through these.
    void scrollViewDidScroll(UXView&) override { scrollViewDidScroll(); }
    void scrollViewDidEndDecelerating(UXView&) override { scrollViewDidEndDecelerating(); }
    // The belt's content after layout, and a finger moving it (tests, sessions).
    GRSize contentSize() const { return contentSize_; }
    void _scrollToOffsetX(double x);
    void layoutSubviews() override;

    static bool isBoldForTime(const std::string& time);
    static UXFontRef fontForBold(bool bold);
    static UXFontRef fontForTime(const std::string& time) { return fontForBold(isBoldForTime(time)); }
    static UXAttributedStringRef exampleTimeStringForEventTypeBold(uint64_t eventType, bool bold);
    double timeWidthForForecast(const WeatherHourlyEntry& entry);
    double temperatureStringLengthForForecast(const WeatherHourlyEntry& entry);
    GRSize cellSizeWithForecast(const WeatherHourlyEntry& entry);

    std::optional<std::string> formattedTemperatureForTemperature(const std::optional<WeatherTemperature>& temperature);
    std::optional<std::string> formattedTemperatureForString(const std::string& text);
    static std::optional<std::string> formattedTemperatureStringFromCache(const std::string& key);
    static void cacheFormattedTemperatureStringForTemperatureString(const std::string& text, const std::string& key);
    static size_t _cacheCount();
    int32_t _temperatureUnit() const;
    void clearCaches();
    void _temperatureUnitDidChange();
    void resetLocale();
    void userTextSizeDidChange();

    // Whether an entry shows the day variant of its condition (the sun rule).
    bool _isDayForEntry(const WeatherHourlyEntry& entry) const;

protected:
    HourlyScrollerBeltView() = default;

private:
    double edgeWidth() const;
    double paddingForBold(bool bold) const;

    std::weak_ptr<HourlyScrollerBeltDelegate> delegate_;
    std::shared_ptr<WeatherTemperatureFormatter> formatter_;
    std::shared_ptr<YBWeatherCityViewLayoutOptions> layoutOptions_;
    std::vector<WeatherHourlyEntry> forecasts_;
    std::shared_ptr<HourlyScrollerBeltLayout> layout_;
    GRSize contentSize_;
    std::vector<KQObserverToken> observers_;
};
