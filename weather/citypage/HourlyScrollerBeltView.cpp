/*
 * Shows the hourly forecast as a horizontal collection view that is its own data source, delegate
 * and layout host. updateForecasts turns raw hours into forecasts_, taking the present conditions
 * and sun times from the weakly held scroller delegate, and reloads; the cell and size callbacks
 * then read that vector by index. Sizes are measured with the cell's own fonts and time
 * formatting, so the two classes must stay in agreement. Temperature texts pass through a cache
 * shared by the whole process whose keys carry no unit, which is why a change of delegate,
 * formatter, unit or locale empties it.
 */
#include "weather/citypage/HourlyScrollerBeltView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(HourlyScrollerBeltLayout)
KQ_REGISTER_CLASS(HourlyScrollerBeltView)

namespace {

constexpr const char* kCellIdentifier = "HourlyForecastCell";

// Shared by every belt of the process (each test starts afresh).
struct BeltShared {
    // Held around each access to the members below, since they belong to all belts at once.
    std::recursive_mutex lock;
    // Formatted text by whole degrees or by source string. "22" does not say in which unit, so
    // texts of two units must not be in the map together.
    std::map<std::string, std::string> temperatures;
    // Chosen on first use and then kept, which lets currentLayout hand out a reference that
    // outlives its lock.
    std::optional<YBHourlyForecastCellLayout> layout;
    // Full "13:59" and condensed "23:00", regular and bold, with the fonts of their first use.
    std::optional<std::array<UXAttributedStringRef, 4>> examples;
};

BeltShared& shared()
{
    // Allocated once and never deleted, so a belt destroyed late in process exit still finds it.
    // The initializer of a local static runs once, so the reset hook is also added once.
    static BeltShared* s = [] {
        auto* made = new BeltShared();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->lock);
            made->temperatures.clear();
            made->layout.reset();
            made->examples.reset();
        });
        return made;
    }();
    return *s;
}

double roundToPixel(double value) { return YBRoundToPixel(value, UXScreen::mainScreen()->scale()); }

double widthOf(const std::string& text, const UXFontRef& font) { return font->widthOfText(text); }

}  // namespace

std::shared_ptr<HourlyScrollerBeltLayout> HourlyScrollerBeltLayout::init()
{
    return std::shared_ptr<HourlyScrollerBeltLayout>(new HourlyScrollerBeltLayout());
}

std::shared_ptr<HourlyScrollerBeltView> HourlyScrollerBeltView::initWithFrame(GRRect frame)
{
    auto belt = std::shared_ptr<HourlyScrollerBeltView>(new HourlyScrollerBeltView());
    belt->_initWithFrame(frame);
    belt->layout_ = HourlyScrollerBeltLayout::init();
    belt->layout_->horizontal = true;
    // Cell widths already contain their padding, so the layout adds no gaps of its own.
    belt->layout_->minimumInteritemSpacing = 0;
    belt->layout_->minimumLineSpacing = 0;
    belt->setDataSource(belt);
    // Its own delegate and layout, so a finger moves it along its entries and it hears of it.
    belt->setDelegate(belt);
    belt->setCollectionViewLayout(belt->layout_);
    belt->setAlwaysBounceHorizontal(true);
    belt->setShowsHorizontalScrollIndicator(false);
    (void)belt->panGestureRecognizer();
    belt->setBackgroundColor(UXColor::clearColor());
    belt->registerClassForCellWithReuseIdentifier(HourlyForecastCell::kqClass(), kCellIdentifier);
    // The observers get a weak pointer, so a registration does not keep the belt alive; the
    // destructor hands the tokens back.
    std::weak_ptr<HourlyScrollerBeltView> weak = belt;
    auto& center = KQNotificationCenter::defaultCenter();
    belt->observers_.push_back(center.addObserver<HourlyScrollerBeltView>(
        weak, kWeatherUserTemperatureUnitDidUpdateNotification, nullptr, nullptr,
        [](HourlyScrollerBeltView& self, const KQNotification&) { self._temperatureUnitDidChange(); }));
    belt->observers_.push_back(center.addObserver<HourlyScrollerBeltView>(
        weak, KQCurrentLocaleDidChangeNotification, nullptr, nullptr,
        [](HourlyScrollerBeltView& self, const KQNotification&) { self.resetLocale(); }));
    belt->observers_.push_back(center.addObserver<HourlyScrollerBeltView>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
        [](HourlyScrollerBeltView& self, const KQNotification&) { self.userTextSizeDidChange(); }));
    return belt;
}

HourlyScrollerBeltView::~HourlyScrollerBeltView()
{
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

const YBHourlyForecastCellLayout& HourlyScrollerBeltView::currentLayout()
{
    auto& s = shared();
    std::lock_guard lock(s.lock);
    if (!s.layout) s.layout = WeatherIsShortDevice() ? kYBHourlyForecastCellLayoutShort : kYBHourlyForecastCellLayoutDefault;
    return *s.layout;
}

double HourlyScrollerBeltView::height() { return HourlyForecastCell::heightForLayout(currentLayout()); }

// Passing null leaves the formatter's output unit as it was. The cache is emptied because the new
// delegate may use another unit, but nothing is reloaded here: cells on display keep their text
// until the next reload.
void HourlyScrollerBeltView::setHourlyScrollerDelegate(const std::shared_ptr<HourlyScrollerBeltDelegate>& delegate)
{
    delegate_ = delegate;
    if (formatter_ && delegate) formatter_->outputUnit = delegate->temperatureUnit();
    clearCaches();
}

// Without a delegate the output unit becomes 0. A null formatter is allowed; the formatting
// methods then build a fallback for each text they don't find in the cache.
void HourlyScrollerBeltView::setTemperatureFormatter(std::shared_ptr<WeatherTemperatureFormatter> formatter)
{
    formatter_ = std::move(formatter);
    auto delegate = delegate_.lock();
    if (formatter_) formatter_->outputUnit = delegate ? delegate->temperatureUnit() : 0;
    clearCaches();
}

// MARK: - Entries

void HourlyScrollerBeltView::updateForecasts(const std::vector<WeatherHourlyForecast>& raw)
{
    KQLogHandle log = YBLogForCategory(0);
    KQLogDefault(log, "Updating hourly forecasts count: %lu", static_cast<unsigned long>(raw.size()));
    auto delegate = delegate_.lock();
    // Without a delegate the parser gets no current temperature and zeros for the rest. Sun times
    // of zero also make _isDayForEntry treat each entry as day.
    forecasts_ = WeatherParseHourlyForecasts(
        raw, delegate ? delegate->currentTemperature() : std::nullopt, delegate ? delegate->currentHourIndex() : 0,
        delegate ? delegate->currentCondition() : 0, delegate ? uint32_t(delegate->sunriseTime()) : 0,
        delegate ? uint32_t(delegate->sunsetTime()) : 0);
    // Must come after parsing, which replaces the entries, and before the reload that shows them.
    checkIfNeedToUseCustomForecasts();
    if (forecasts_.empty()) {
        KQLogError(log, "Parsed zero hourly forecasts! Source forecasts:");
        for (const auto& hour : raw)
            KQLogDefault(log, "%{public}@", KQFormat("{%@ %g %lld %g}", hour.time, hour.temperature,
                                                     static_cast<long long>(hour.conditionCode), hour.precipitationChance));
        KQLogDefault(log, "End source forecasts");
        KQLogDefault(log, "currentHourIndex: %ld", static_cast<long>(delegate ? delegate->currentHourIndex() : 0));
    }
    std::vector<std::string> described;
    for (const auto& entry : forecasts_) described.push_back(entry.description());
    KQLogDefault(log, "Updating hourly forecasts: %@", '(' + KQString::join(described, ", ") + ')');
    // Reloads only once forecasts_ is final, since item counts, sizes and cells are all read from
    // it.
    reloadData();
    setNeedsLayout();
}

// On internal installs with the preference set, gives the later half of the entries 40 degrees
// Celsius, which puts a jump in the belt. Of 5 entries, those at 2, 3 and 4 are reached; sunrise,
// sunset and the present hour keep their own values.
void HourlyScrollerBeltView::checkIfNeedToUseCustomForecasts()
{
    if (!WeatherInternalPreferences::isInternalInstall()) return;
    if (!WeatherInternalPreferences::boolForKey("UseCustomHourlyForecast")) return;
    for (size_t i = forecasts_.size() / 2; i < forecasts_.size(); ++i)
        if (forecasts_[i].eventType == 0) forecasts_[i].temperature = WeatherTemperature{40.0, kWeatherUnitCelsius};
}

// MARK: - Cells

int64_t HourlyScrollerBeltView::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t)
{
    return int64_t(forecasts_.size());
}

// Decides between the day and night image of an entry by comparing clock times as HHMM numbers, so
// 13:59 counts as 1359.
bool HourlyScrollerBeltView::_isDayForEntry(const WeatherHourlyEntry& entry) const
{
    auto delegate = delegate_.lock();
    uint64_t sunrise = delegate ? delegate->sunriseTime() : 0, sunset = delegate ? delegate->sunsetTime() : 0;
    // Both zero means that no sun times are known, and day is the default.
    if (sunrise == 0 && sunset == 0) return true;
    // The present entry may carry a word instead of a clock time, so the delegate answers for it.
    if (entry.eventType == 3) return delegate ? delegate->isDay() : true;
    uint64_t t = WeatherHHMMFromTimeString(entry.time).value_or(0);
    // Both ends are excluded: with sunrise 600 and sunset 1800, 1200 is day but 600 itself is
    // night.
    if (sunrise < sunset) return sunrise < t && t < sunset;
    // Here the sunset falls past midnight on the clock. With sunrise 500 and sunset 100, 2300 and
    // 30 are day and 300 is night.
    return t > sunrise || t < sunset;
}

std::shared_ptr<UXCollectionViewCell> HourlyScrollerBeltView::collectionViewCellForItemAtIndexPath(UXCollectionView&,
                                                                                                   UXIndexPath path)
{
    auto cell = kq::as<HourlyForecastCell>(dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, path));
    // An index beyond the entries yields the cell unfilled instead of reading past the vector.
    if (!cell || path.item() < 0 || size_t(path.item()) >= forecasts_.size()) return cell;
    const auto& entry = forecasts_[size_t(path.item())];
    cell->setTimeHourlyEventType(entry.time, entry.eventType);
    // Sun events show their detail text and a fixed picture in place of a temperature and a
    // condition.
    if (entry.eventType == 1 || entry.eventType == 2) {
        cell->setDetailBold(entry.forecastDetail, false);
        cell->setImage(WeatherConditionImageNamed(entry.eventType == 2 ? "sunset" : "sunrise", 5));
    } else {
        // Type 0 is regular; the present hour is the one that comes out bold here.
        cell->setDetailBold(formattedTemperatureForTemperature(entry.temperature), entry.eventType != 0);
        int64_t condition = WeatherConditionCodeForDayNight(entry.conditionCode, _isDayForEntry(entry));
        cell->setImage(WeatherConditionImageForCode(condition, 5));
        // Tested on the code already adjusted for day or night. Entries hold percent and the cell
        // wants a fraction, so 40 becomes 0.4. Dry hours set nothing and rely on the cell having
        // been cleared for reuse.
        if (WeatherIsPrecipitationCondition(condition)) cell->setPrecipitation(entry.percentPrecipitation / 100.0);
    }
    UXEdgeInsets inset;
    // Pairs with the edge cell width computed in collectionViewLayoutSizeForItemAtIndexPath. With
    // an edge of 20, padding 20 and content 30, the cell is 60 wide and the inset 10; the 30
    // points centred in the remaining 50 start at 20, exactly the edge width.
    double edge = edgeWidth() - paddingForBold(isBoldForTime(entry.time)) / 2;
    // A single entry counts as the first and gets only the left inset, matching its width, which
    // includes the edge once.
    if (path.item() == 0) inset.left = edge;
    else if (size_t(path.item()) == forecasts_.size() - 1) inset.right = edge;
    cell->setContentInset(inset);
    return cell;
}

// Zero until layout options are set, so the end cells then have no extra margin.
double HourlyScrollerBeltView::edgeWidth() const
{
    return layoutOptions_ ? layoutOptions_->pageScrollViewInset + layoutOptions_->edgePadding : 0;
}

// Total padding for both sides, proportional to the line height of the time font. At a line height
// of 22 the default record gives 21 points and the short one 39.
double HourlyScrollerBeltView::paddingForBold(bool bold) const
{
    return currentLayout().horizontalPaddingFactor * fontForBold(bold)->lineHeight();
}

GRSize HourlyScrollerBeltView::collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView&, UXCollectionViewFlowLayout&,
                                                                         UXIndexPath path)
{
    // A stale index gets no width but keeps the belt's height.
    if (path.item() < 0 || size_t(path.item()) >= forecasts_.size()) return {0, height()};
    const auto& entry = forecasts_[size_t(path.item())];
    bool edgeCell = path.item() == 0 || size_t(path.item()) == forecasts_.size() - 1;
    if (!edgeCell) return cellSizeWithForecast(entry);
    double padding = paddingForBold(isBoldForTime(entry.time));
    // End cells are fitted to their real text and not to the example time, so that the visible
    // text lines up with the page edge. One half of the padding and the edge width are added
    // below.
    double content = std::max(timeWidthForForecast(entry), temperatureStringLengthForForecast(entry));
    if (entry.eventType == 1 || entry.eventType == 2)
        content = std::max(content, roundToPixel(widthOf(entry.forecastDetail, HourlyForecastCell::temperatureFont())));
    return {padding / 2 + edgeWidth() + content, height()};
}

// Sizes an inner cell by a sample time for its type and weight, so hours with narrow and wide
// digits get the same width unless the temperature needs more. With padding 21, a sample of 40 and
// a temperature of 30, the width is 61.
GRSize HourlyScrollerBeltView::cellSizeWithForecast(const WeatherHourlyEntry& entry)
{
    bool bold = isBoldForTime(entry.time);
    double padding = paddingForBold(bold);
    double example = exampleTimeStringForEventTypeBold(entry.eventType, bold)->size().width;
    double width = padding + std::max(example, temperatureStringLengthForForecast(entry));
    // Sun events show words where others show degrees, and a long word may need more than the
    // sample time.
    if (entry.eventType == 1 || entry.eventType == 2)
        width = std::max(width, widthOf(entry.forecastDetail, HourlyForecastCell::temperatureFont()) + padding);
    return {roundToPixel(width), height()};
}

double HourlyScrollerBeltView::timeWidthForForecast(const WeatherHourlyEntry& entry)
{
    auto font = fontForTime(entry.time);
    // Formats the time by the same rules as the cell's setTimeHourlyEventType, so the width
    // measured is that of the text drawn. An unknown type counts as no width.
    switch (entry.eventType) {
    case 1:
    case 2: return WeatherFullRegionalTimeString(entry.time, font)->size().width;
    case 0: return WeatherCondensedRegionalTimeString(entry.time, font)->size().width;
    case 3: return widthOf(entry.time, font);
    default: return 0;
    }
}

double HourlyScrollerBeltView::temperatureStringLengthForForecast(const WeatherHourlyEntry& entry)
{
    auto text = formattedTemperatureForTemperature(entry.temperature);
    // No text gives 0, so the callers' maximum falls back to the time's width.
    if (!text || text->empty()) return 0;
    return widthOf(*text, HourlyForecastCell::temperatureFont());
}

bool HourlyScrollerBeltView::isBoldForTime(const std::string& time)
{
    // Empty text has no digit either and so counts as bold, just as in the cell.
    return std::none_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; });
}

UXFontRef HourlyScrollerBeltView::fontForBold(bool bold)
{
    return bold ? HourlyForecastCell::boldTimeFont() : HourlyForecastCell::timeFont();
}

UXAttributedStringRef HourlyScrollerBeltView::exampleTimeStringForEventTypeBold(uint64_t eventType, bool bold)
{
    auto& s = shared();
    std::lock_guard lock(s.lock);
    // Built once under the lock and then reused by all belts.
    if (!s.examples) {
        auto regular = fontForBold(false), heavy = fontForBold(true);
        s.examples = std::array<UXAttributedStringRef, 4>{
            WeatherFullRegionalTimeString("13:59", regular), WeatherFullRegionalTimeString("13:59", heavy),
            WeatherCondensedRegionalTimeString("23:00", regular), WeatherCondensedRegionalTimeString("23:00", heavy)};
    }
    bool full = eventType == 1 || eventType == 2;
    // Full strings sit at 0 and 1, condensed ones at 2 and 3, the bold one second in each pair. A
    // regular sunrise takes 0; the present hour, bold and not a sun event, takes 3.
    return (*s.examples)[(full ? 0 : 2) + (bold ? 1 : 0)];
}

// MARK: - Temperatures

int32_t HourlyScrollerBeltView::_temperatureUnit() const
{
    auto delegate = delegate_.lock();
    return delegate ? delegate->temperatureUnit() : int32_t(WeatherUserTemperatureUnit());
}

// Converts to the display unit only to form the key, then looks in the shared cache before
// formatting. The first value formatted for a key supplies the text for all that follow, until the
// cache is cleared. Truncation also joins the two sides of zero: -0.5 and 0.5 both use "0".
std::optional<std::string> HourlyScrollerBeltView::formattedTemperatureForTemperature(
    const std::optional<WeatherTemperature>& temperature)
{
    if (!temperature) return std::nullopt;
    int unit = _temperatureUnit();
    // By the value truncated toward zero, on purpose: 22.2 and 22.8 share one text.
    std::string key = std::to_string(static_cast<long long>(std::trunc(temperature->valueInUnit(unit))));
    if (auto hit = formattedTemperatureStringFromCache(key)) return hit;
    std::optional<std::string> text;
    if (formatter_) {
        // Gets the unconverted temperature, since the formatter has its own output unit, set from
        // the delegate.
        text = formatter_->stringForTemperature(temperature);
    } else {
        WeatherTemperatureFormatter fallback;
        // The value passed below is already converted, so input and output units are equal to
        // prevent a second conversion.
        fallback.inputUnit = unit;
        fallback.outputUnit = unit;
        fallback.includeDegreeSymbol = !WeatherIsChinaDeviceRunningSimplifiedChinese();
        text = fallback.stringForTemperature(WeatherTemperature{temperature->valueInUnit(unit), unit});
    }
    // A failed format is not stored, so the next request tries again.
    if (text) cacheFormattedTemperatureStringForTemperatureString(*text, key);
    return text;
}

std::optional<std::string> HourlyScrollerBeltView::formattedTemperatureForString(const std::string& text)
{
    if (auto hit = formattedTemperatureStringFromCache(text)) return hit;
    WeatherTemperatureFormatter fallback;
    fallback.inputUnit = _temperatureUnit();
    auto formatted = formatter_ ? formatter_->stringForTemperatureString(text) : fallback.stringForTemperatureString(text);
    if (formatted) cacheFormattedTemperatureStringForTemperatureString(*formatted, text);
    return formatted;
}

std::optional<std::string> HourlyScrollerBeltView::formattedTemperatureStringFromCache(const std::string& key)
{
    auto& s = shared();
    std::lock_guard lock(s.lock);
    auto it = s.temperatures.find(key);
    // Returns a copy, because another belt may clear the map as soon as the lock is released.
    return it == s.temperatures.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void HourlyScrollerBeltView::cacheFormattedTemperatureStringForTemperatureString(const std::string& text,
                                                                              const std::string& key)
{
    auto& s = shared();
    std::lock_guard lock(s.lock);
    s.temperatures[key] = text;
}

size_t HourlyScrollerBeltView::_cacheCount()
{
    auto& s = shared();
    std::lock_guard lock(s.lock);
    return s.temperatures.size();
}

// Empties the cache for all belts in the process, not just this one. The others lose no data: a
// missing text is formatted again when next asked for.
void HourlyScrollerBeltView::clearCaches()
{
    auto& s = shared();
    std::lock_guard lock(s.lock);
    s.temperatures.clear();
}

void HourlyScrollerBeltView::_temperatureUnitDidChange()
{
    // Clears before reloading, or the new cells would pick up texts in the old unit.
    clearCaches();
    reloadData();
}

void HourlyScrollerBeltView::resetLocale()
{
    // Formatted numbers may differ by locale while their keys stay the same, so old texts have to
    // go first.
    clearCaches();
    reloadData();
}

// Cached temperatures are plain strings without a font and stay valid, so a reload to fetch cells
// and sizes again is enough.
void HourlyScrollerBeltView::userTextSizeDidChange() { reloadData(); }

// MARK: - Scrolling

void HourlyScrollerBeltView::layoutSubviews()
{
    UXCollectionView::layoutSubviews();
    // Runs the layout with the belt as its own delegate, which calls back for the size of each
    // item.
    auto result = layout_->layoutItems(*this, this);
    // Kept for scrollViewDidScroll, which needs the full width to work out how far the belt has
    // moved.
    contentSize_ = result.contentSize;
    for (const auto& item : result.items)
        if (auto cell = cellForItemAtIndexPath(item.path)) {
            // Items without a cell at present are skipped. The others take their frame first and
            // are then laid out at once, so labels and image are placed for the new size in this
            // same pass.
            cell->setFrame(item.frame);
            cell->layoutIfNeeded();
        }
}

void HourlyScrollerBeltView::_scrollToOffsetX(double x)
{
    // The offset change tells the belt, its own delegate.
    setContentOffsetAnimated({x, contentOffset().y}, false);
}

void HourlyScrollerBeltView::scrollViewDidScroll()
{
    if (WeatherInternalPreferences::isInternalInstall() && WeatherInternalPreferences::boolForKey("EasyConditionToggling")) {
        // The distance the belt can travel. With content 900 wide in a frame of 300, an offset of
        // 150 gives 150 / 600 = 0.25. The fraction is not clamped, so bouncing past an end gives
        // values below 0 or above 1.
        double range = contentSize_.width - frame().width();
        // Nothing to scroll: the fraction is 0 rather than a division by zero.
        double fraction = range != 0 ? contentOffset().x / range : 0;
        KQNotificationCenter::defaultCenter().postNotificationName(
            kYBUpdateBackgroundSunHeightNotification, nullptr,
            KQDictionary{{KQValue("fraction"), KQValue(fraction)}});
    }
    // Sent on each change of offset, programmatic ones included, so the delegate must accept
    // repeated calls before didEndScrolling.
    if (auto delegate = delegate_.lock()) delegate->didBeginScrolling();
}

void HourlyScrollerBeltView::scrollViewDidEndDecelerating()
{
    if (auto delegate = delegate_.lock()) delegate->didEndScrolling();
}
