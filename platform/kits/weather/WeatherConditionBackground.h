#pragma once

// The weather services' animated condition backgrounds, kept as a journal
// (pictures draw each condition as its sky, still): a background view holds
// one condition view (the condition code, the single- or multi-city look, its
// layer), the city it shows, its scroll offset and size transitions; backgrounds come from a
// pool that hands them out per city and takes them back. Also the graphics
// quality level, which sets how far backgrounds move. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXView.h"

class WeatherConditionView : public UXView {
    KQ_CLASS(WeatherConditionView, UXView)

public:
    static std::shared_ptr<WeatherConditionView> initWithFrame(GRRect frame);
    int64_t condition() const { return condition_; }
    // A condition set here (debug tools, performance tests) wins over the city's from then on.
    void setCondition(int64_t code) { condition_ = code, forced_ = true; }
    bool isConditionForced() const { return forced_; }
    void _showCityCondition(int64_t code)
    {
        if (!forced_) condition_ = code;
    }
    bool usesMultiCityLook() const { return multiCity_; }
    void setUsesMultiCityLook(bool multiCity) { multiCity_ = multiCity; }
    // The city whose weather it draws.
    const std::shared_ptr<City>& city() const { return city_; }
    void setCity(std::shared_ptr<City> city) { city_ = std::move(city); }
    // The simulation's switches: draw the set condition, and at night.
    bool forcesCondition() const { return forcesCondition_; }
    void setForcesCondition(bool forces) { forcesCondition_ = forces; }
    bool forcesNight() const { return forcesNight_; }
    void setForcesNight(bool night) { forcesNight_ = night; }
    // Pictures: the condition's sky as a vertical gradient (clear, cloudy, rain or snow; by day or night).
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    WeatherConditionView() = default;

private:
    int64_t condition_ = kConditionCodeNone;
    bool multiCity_ = false;
    bool forced_ = false;
    bool forcesCondition_ = false, forcesNight_ = false;
    std::shared_ptr<City> city_;
};

class WeatherConditionBackgroundView : public UXView {
    KQ_CLASS(WeatherConditionBackgroundView, UXView)

public:
    static std::shared_ptr<WeatherConditionBackgroundView> initWithFrame(GRRect frame);

    // The condition view it shows; lent out and taken back by the page background.
    const std::shared_ptr<WeatherConditionView>& condition() const { return condition_; }
    std::shared_ptr<WeatherConditionView> lendConditionView();
    void takeBackConditionView(std::shared_ptr<WeatherConditionView> view);

    const std::shared_ptr<City>& city() const { return city_; }
    // The city's condition and day flag go to the condition view.
    void setCityAnimated(std::shared_ptr<City> city, bool animated);
    void setSingleCityLook() { condition_->setUsesMultiCityLook(false); }
    void setMultiCityLook() { condition_->setUsesMultiCityLook(true); }
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    // The condition's animation holds still (while a preview shows over it).
    bool isConditionAnimationPaused() const { return animationPaused_; }
    void setConditionAnimationPaused(bool paused) { animationPaused_ = paused; }
    void transitionToSize(GRSize size);
    // The condition view it shows spans its width and a whole screen's height (autoresizing masks are
    // data here).
    void layoutSubviews() override;
    // The sun's height in degrees the sky is drawn for instead of the city's; none: the city's.
    std::optional<double> sunHeightOverride() const { return sunHeightOverride_; }
    void setSunHeightOverride(std::optional<double> height) { sunHeightOverride_ = height; }
    // A debug tool's: a picture of the condition it shows is kept (the journal's "save key condition <code>").
    void saveImageForKeyCondition();

    // Every call, in order ("city Lisbon animated", "size 375x120", ...), for tests and sessions.
    const std::vector<std::string>& journal() const { return journal_; }

protected:
    WeatherConditionBackgroundView() = default;

private:
    std::shared_ptr<WeatherConditionView> condition_;
    std::shared_ptr<City> city_;
    double scrollOffset_ = 0;
    bool animationPaused_ = false;
    std::optional<double> sunHeightOverride_;
    std::vector<std::string> journal_;
};

// Hands out backgrounds per city and takes them back for reuse. A given-back background is reused for
// any city unless reuse is restricted to its own city; a memory warning drops every pooled one.
class WeatherConditionBackgroundPool : public KQObject {
    KQ_CLASS(WeatherConditionBackgroundPool, KQObject)

public:
    static std::shared_ptr<WeatherConditionBackgroundPool> sharedPool();

    std::shared_ptr<WeatherConditionBackgroundView> backgroundForCity(const std::shared_ptr<City>& city);
    void giveBackBackground(const std::shared_ptr<WeatherConditionBackgroundView>& background);
    bool restrictsReuseToSameCity() const { return sameCityOnly_; }
    void setRestrictsReuseToSameCity(bool restricted) { sameCityOnly_ = restricted; }
    // While a card is dragged its city's background is not handed to another city.
    void beginReuseRestrictionForCity(std::shared_ptr<City> city)
    {
        sameCityOnly_ = true;
        restrictedCity_ = std::move(city);
    }
    void endReuseRestriction()
    {
        sameCityOnly_ = false;
        restrictedCity_.reset();
    }
    const std::shared_ptr<City>& restrictedCity() const { return restrictedCity_; }
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    static void handleMemoryWarning();

    size_t _pooledCount() const { return pooled_.size(); }
    int _made() const { return made_; }

protected:
    WeatherConditionBackgroundPool() = default;

private:
    std::vector<std::shared_ptr<WeatherConditionBackgroundView>> pooled_;
    bool sameCityOnly_ = false;
    std::shared_ptr<City> restrictedCity_;
    bool paused_ = false;
    int made_ = 0;
};

// The device's graphics quality level (0 the lowest): the device answer "WeatherGraphicsQuality", 100 when
// it gives none; read once until the cache is cleared.
int64_t WeatherGraphicsQuality();
void WeatherClearGraphicsQualityCache();
