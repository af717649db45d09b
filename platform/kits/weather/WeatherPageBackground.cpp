/*
 * Shows the active city's weather behind the pages and keeps the neighbouring cities ready in two
 * further condition views. The public setters write a journal line and pass the real work to
 * show() or to the background view. The background can be lent out, and while it is away
 * background_ is null, so the methods that use it test it first. The asset loader beside it works
 * out a loading order from its delegate's cities and records it without reading a file.
 */
#include "platform/kits/weather/WeatherPageBackground.h"

#include <cctype>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

std::shared_ptr<WeatherPageBackgroundView> WeatherPageBackgroundView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<WeatherPageBackgroundView>(new WeatherPageBackgroundView());
    view->_initWithFrame(frame);
    view->background_ = WeatherConditionBackgroundView::initWithFrame({0, 0, frame.width(), frame.height()});
    view->addSubview(view->background_);
    // These two hold the neighbours' conditions and are not added as subviews here; conditions()
    // hands them out.
    view->previous_ = WeatherConditionView::initWithFrame(view->background_->bounds());
    view->next_ = WeatherConditionView::initWithFrame(view->background_->bounds());
    return view;
}

std::vector<std::shared_ptr<WeatherConditionView>> WeatherPageBackgroundView::conditions() const
{
    std::vector<std::shared_ptr<WeatherConditionView>> layers{previous_};
    // The shown layer counts only while it sits inside the background view, so the list has two or
    // three entries.
    if (background_ && background_->condition() && background_->condition()->superview() == background_) layers.push_back(background_->condition());
    layers.push_back(next_);
    return layers;
}

void WeatherPageBackgroundView::show(const CityList& cities, uint64_t index, bool animated)
{
    // Covers a lent background and an empty list as well as an index past the end; the views then
    // keep their cities.
    if (!background_ || index >= cities.size()) return;
    if (cities.size() > 1) background_->setMultiCityLook();
    else background_->setSingleCityLook();
    background_->setCityAnimated(cities[index], animated);
    // The ends of the list have no neighbour: with three cities and index 0, previous_ gets null
    // and next_ gets cities[1].
    previous_->setCity(index > 0 ? cities[index - 1] : nullptr);
    next_->setCity(index + 1 < cities.size() ? cities[index + 1] : nullptr);
}

void WeatherPageBackgroundView::setCitiesActiveCityIndex(const CityList& cities, uint64_t index)
{
    journal_.push_back("cities " + std::to_string(cities.size()) + " active " + std::to_string(index));
    show(cities, index, false);
}

void WeatherPageBackgroundView::setCitiesActiveCityIndexAnimationDuration(const CityList& cities, uint64_t index,
                                                                          double duration)
{
    journal_.push_back("cities " + std::to_string(cities.size()) + " active " + std::to_string(index) + " duration " +
                       KQValue(duration).description());
    // The background is told just that the change is animated; the duration goes into the journal.
    show(cities, index, true);
}

void WeatherPageBackgroundView::updateConditionsAboutCityIndex(uint64_t index)
{
    journal_.push_back("update " + std::to_string(index));
}

void WeatherPageBackgroundView::updateConditionIfNeededWithCitiesActiveCityIndex(const CityList& cities, uint64_t index)
{
    journal_.push_back("update if needed " + std::to_string(index));
    // Cities are compared by pointer, so another object for the same place counts as a change and
    // is shown again.
    if (background_ && index < cities.size() && background_->city() != cities[index]) show(cities, index, false);
}

void WeatherPageBackgroundView::setScrollOffset(double offset)
{
    // Kept even while the background is lent, so scrollOffset() still answers with the latest
    // value.
    scrollOffset_ = offset;
    if (background_) background_->setScrollOffset(offset);
    journal_.push_back("offset " + KQValue(offset).description());
}

void WeatherPageBackgroundView::setScrollEnded() { journal_.push_back("ended"); }

std::shared_ptr<WeatherConditionBackgroundView> WeatherPageBackgroundView::relinquishConditionViewForCityAtIndex(uint64_t index)
{
    journal_.push_back("lend " + std::to_string(index));
    auto lent = std::move(background_);
    background_.reset();
    // Detached before it is handed over, so the borrower gets a view without a parent. A second
    // call before it comes back returns null.
    if (lent) lent->removeFromSuperview();
    return lent;
}

void WeatherPageBackgroundView::useConditionViewActiveCityIndex(std::shared_ptr<WeatherConditionBackgroundView> view,
                                                                uint64_t index)
{
    journal_.push_back("take back " + std::to_string(index));
    if (!view) return;
    background_ = std::move(view);
    // The borrower may have resized it, so it takes this view's bounds again and goes in at index
    // 0, behind the other subviews.
    background_->setFrame(bounds());
    insertSubviewAtIndex(background_, 0);
}

void WeatherPageBackgroundView::animateTransitionToSize(GRSize size)
{
    journal_.push_back("animate to " + KQValue(size.width).description() + "x" + KQValue(size.height).description());
    if (background_) background_->transitionToSize(size);
}

void WeatherPageBackgroundView::didTransitionToSize(GRSize size)
{
    journal_.push_back("did transition to " + KQValue(size.width).description() + "x" + KQValue(size.height).description());
}

void WeatherPageBackgroundView::setHasViewAppeared(bool appeared)
{
    appeared_ = appeared;
}

WeatherAssetLoader& WeatherAssetLoader::sharedLoader()
{
    static WeatherAssetLoader loader;
    static std::once_flag once;
    // The hook must be added once, however often the loader is asked for. It clears the loader in
    // place, so references to it stay valid.
    std::call_once(once, [] { kq::detail::addTestResetHook([] { loader._reset(); }); });
    return loader;
}

void WeatherAssetLoader::beginLoading()
{
    loading_ = true;
    std::string line = "load";
    if (auto delegate = delegate_.lock()) {
        const CityList& cities = delegate->cities();
        const uint64_t active = delegate->activeCityIndex();
        std::vector<uint64_t> order;
        // An active index outside the list puts no city first: index 5 with two cities gives "load
        // 0,1". A delegate without cities gives plain "load".
        if (active < cities.size()) order.push_back(active);
        for (uint64_t i = 0; i < cities.size(); ++i)
            if (i != active) order.push_back(i);
        for (size_t i = 0; i < order.size(); ++i) line += (i ? ',' : ' ') + std::to_string(order[i]);
    }
    journal_.push_back(line);
}

void WeatherAssetLoader::cancelLoading()
{
    // A cancel without a load in progress leaves no journal line, so two cancels in a row record
    // one.
    if (!loading_) return;
    loading_ = false;
    journal_.push_back("cancel");
}

void WeatherAssetLoader::_reset()
{
    delegate_.reset();
    loading_ = false;
    journal_.clear();
}

KQURL WeatherProviderURLForCity(const City& city)
{
    std::string safe;
    // Dropping everything but letters and digits keeps the identifier from adding separators to
    // the query: "59.91,10.75" becomes "59911075". The cast matters because isalnum is undefined
    // for negative char values.
    for (char c : city.locationID())
        if (std::isalnum(static_cast<unsigned char>(c))) safe += c;
    return *KQURL::URLWithString(std::string(kWeatherProviderBaseURL) + "city?id=" + safe);
}

KQ_REGISTER_CLASS(WeatherPageBackgroundView)

std::string WeatherAssetLoader::filenameForConditionIsDay(int64_t code, bool day) const
{
    return "condition-" + std::to_string(code) + (day ? "-day" : "-night") + ".wxpkg";
}

void WeatherAssetLoader::loadRootLayerForFileCompletion(const std::string& file,
                                                        std::function<void(const std::string&, bool)> completion)
{
    // Condition animations are drawn by no one here: nothing is read.
    KQQueue::global(KQQoS::Utility)->async([file, completion = std::move(completion)] {
        if (completion) completion(file, false);
    });
}
