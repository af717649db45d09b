#include "platform/kits/weather/WeatherConditionBackground.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"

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
