#include "platform/kits/weather/WeatherConditionBackground.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(WeatherConditionView)
KQ_REGISTER_CLASS(WeatherConditionBackgroundView)
KQ_REGISTER_CLASS(WeatherConditionBackgroundPool)

std::shared_ptr<WeatherConditionView> WeatherConditionView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<WeatherConditionView>(new WeatherConditionView());
    view->_initWithFrame(frame);
    return view;
}

std::shared_ptr<WeatherConditionBackgroundView> WeatherConditionBackgroundView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<WeatherConditionBackgroundView>(new WeatherConditionBackgroundView());
    view->_initWithFrame(frame);
    view->condition_ = WeatherConditionView::initWithFrame(view->bounds());
    view->addSubview(view->condition_);
    return view;
}

std::shared_ptr<WeatherConditionView> WeatherConditionBackgroundView::lendConditionView()
{
    journal_.push_back("lend condition");
    condition_->removeFromSuperview();
    return condition_;
}

void WeatherConditionBackgroundView::takeBackConditionView(std::shared_ptr<WeatherConditionView> view)
{
    if (!view) return;
    journal_.push_back("take back condition");
    condition_ = std::move(view);
    condition_->setFrame(bounds());
    insertSubviewAtIndex(condition_, 0);
}

void WeatherConditionBackgroundView::setCityAnimated(std::shared_ptr<City> city, bool animated)
{
    city_ = std::move(city);
    condition_->setCity(city_);
    if (city_) condition_->_showCityCondition(city_->conditionCode());
    journal_.push_back(KQFormat("city %@%@", city_ ? city_->name() : std::string("none"),
                                std::string(animated ? " animated" : "")));
}

void WeatherConditionBackgroundView::setScrollOffset(double offset)
{
    scrollOffset_ = offset;
}

void WeatherConditionBackgroundView::saveImageForKeyCondition()
{
    journal_.push_back(KQFormat("save key condition %lld", static_cast<long long>(condition_->condition())));
}

void WeatherConditionBackgroundView::layoutSubviews()
{
    UXView::layoutSubviews();
    // The sky is a whole screen tall: a card is a window onto it that the parallax moves.
    const GRRect area = bounds();
    const double height = std::max(area.height(), UXScreen::mainScreen()->bounds().height());
    if (condition_ && condition_->superview().get() == this) condition_->setFrame({0, 0, area.width(), height});
}

void WeatherConditionBackgroundView::transitionToSize(GRSize size)
{
    journal_.push_back(KQFormat("size %gx%g", size.width, size.height));
}

std::shared_ptr<WeatherConditionBackgroundPool> WeatherConditionBackgroundPool::sharedPool()
{
    return KQShared<WeatherConditionBackgroundPool>::get(
        [] { return std::shared_ptr<WeatherConditionBackgroundPool>(new WeatherConditionBackgroundPool()); });
}

std::shared_ptr<WeatherConditionBackgroundView> WeatherConditionBackgroundPool::backgroundForCity(
    const std::shared_ptr<City>& city)
{
    auto reusable = std::find_if(pooled_.begin(), pooled_.end(), [&](const auto& background) {
        return !sameCityOnly_ || background->city() == city;
    });
    std::shared_ptr<WeatherConditionBackgroundView> background;
    if (reusable != pooled_.end()) {
        background = *reusable;
        pooled_.erase(reusable);
    } else {
        background = WeatherConditionBackgroundView::initWithFrame({});
        ++made_;
    }
    background->setAlpha(1);
    background->setCityAnimated(city, false);
    return background;
}

void WeatherConditionBackgroundPool::giveBackBackground(const std::shared_ptr<WeatherConditionBackgroundView>& background)
{
    if (!background || std::find(pooled_.begin(), pooled_.end(), background) != pooled_.end()) return;
    background->removeFromSuperview();
    pooled_.push_back(background);
}

void WeatherConditionBackgroundPool::handleMemoryWarning() { sharedPool()->pooled_.clear(); }

namespace {

struct GraphicsQualityCache {
    std::mutex mutex;
    std::optional<int64_t> level;
};

GraphicsQualityCache& graphicsQuality()
{
    static GraphicsQualityCache cache;
    static std::once_flag once;
    std::call_once(once, [] {
        kq::detail::addTestResetHook([] { WeatherClearGraphicsQualityCache(); });
    });
    return cache;
}

}  // namespace

int64_t WeatherGraphicsQuality()
{
    auto& cache = graphicsQuality();
    std::lock_guard lock(cache.mutex);
    if (!cache.level) {
        KQValue answer = KQDeviceAnswers::copyAnswer("WeatherGraphicsQuality");
        cache.level = answer.isNumber() ? answer.integerValue() : 100;
    }
    return *cache.level;
}

void WeatherClearGraphicsQualityCache()
{
    auto& cache = graphicsQuality();
    std::lock_guard lock(cache.mutex);
    cache.level.reset();
}

namespace {
struct Sky {
    UXColorRef top, bottom;
};

UXColorRef shade(double r, double g, double b) { return UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1); }

// The weather services' codes in four skies: storms and rain, snow, cloud and fog, and clear.
Sky skyOf(int64_t code, bool night)
{
    const bool snow = (code >= 5 && code <= 7) || (code >= 13 && code <= 18) || (code >= 41 && code <= 43) || code == 46;
    const bool rain = !snow && ((code >= 0 && code <= 12) || code == 35 || (code >= 37 && code <= 40) || code == 45 || code == 47);
    const bool cloud = (code >= 19 && code <= 30) || code == 44;
    if (night) {
        if (rain || cloud) return {shade(0.12, 0.13, 0.17), shade(0.24, 0.26, 0.31)};
        return {shade(0.03, 0.06, 0.18), shade(0.13, 0.2, 0.38)};
    }
    if (rain) return {shade(0.3, 0.35, 0.42), shade(0.5, 0.56, 0.62)};
    if (snow) return {shade(0.62, 0.7, 0.8), shade(0.86, 0.9, 0.94)};
    if (cloud) return {shade(0.45, 0.55, 0.66), shade(0.7, 0.76, 0.82)};
    return {shade(0.16, 0.45, 0.84), shade(0.48, 0.74, 0.96)};
}
}  // namespace

void WeatherConditionView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0 || backgroundColor()) return;
    const bool night = forcesNight_ || (city_ && !city_->isDay());
    const Sky sky = skyOf(condition_, night);
    context.saveGState();
    UXGraphicsPath box;
    box.addRect({{0, 0}, size});
    context.beginPath();
    context.addPath(box);
    context.clip();
    context.drawLinearGradient(sky.top, sky.bottom, {0, 0}, {0, size.height});
    context.restoreGState();
}
