/*
 * Lays out one forecast row with two prepared sets of constraints, and swaps the sets by comparing
 * the width the single line needs with the width the row has. The factory creates the views,
 * builds both sets and activates the side-by-side one. A new forecast or a new width marks the
 * constraints as out of date, and updateConstraintsIfNeeded then makes the comparison. The row's
 * height depends on the active set, so pending updates have to run before it is read. useStacked_
 * records the set in use and has to change together with the activation.
 */
#include "weather/citypage/YBDayForecastView.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/kits/weather/WeatherView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutFitting.h"

KQ_REGISTER_CLASS(YBDayForecastView)

namespace {

// Short devices get a smaller text style. rowHeight follows by itself, since it takes the line
// heights from the labels' fonts.
UXFontRef dayFont()
{
    return UXFont::preferredFontForTextStyle(WeatherIsShortDevice() ? UXFontTextStyleBody : UXFontTextStyleTitle3);
}

UXFontRef descriptionFont()
{
    return WeatherBoldFont(UXFont::preferredFontForTextStyle(WeatherIsShortDevice() ? UXFontTextStyleCaption1
                                                                                    : UXFontTextStyleSubheadline));
}

// Larger than extra-extra-extra-large: the accessibility sizes.
bool accessibilityTextSize()
{
    // The test goes by position, so the list has to run from smallest to largest: position 6 is
    // still an ordinary size and 7 is the first that counts. A category missing from the list
    // gives false, which keeps the full weekday name.
    const auto& all = UXContentSizeCategories();
    auto at = std::find(all.begin(), all.end(), UXApplication::sharedApplication()->preferredContentSizeCategory());
    return at != all.end() && (at - all.begin()) > 6;
}

std::shared_ptr<UXLabel> label(UXColorRef color, UXFontRef font)
{
    auto made = WeatherLabelMake();
    made->setTextColor(std::move(color));
    made->setFont(std::move(font));
    made->setTranslatesAutoresizingMaskIntoConstraints(false);
    return made;
}

// Used on constraints that are still inactive; setupConstraints activates them at its end. 1000 is
// the required level, and a lower number lets a constraint yield to the required ones.
UXLayoutConstraintRef named(UXLayoutConstraintRef constraint, const char* identifier, float priority = 1000)
{
    constraint->setIdentifier(identifier);
    constraint->setPriority(priority);
    return constraint;
}

// A row has either a description label or an image view, so debugDescription passes one null view
// each time.
std::string describe(const std::shared_ptr<UXView>& view) { return view ? view->description() : "(null)"; }

}  // namespace

// The row's condition image, as large as its image to the constraint resolver
// (a plain image view tells the resolver no size, so the row would lay it out
// 0 high).
class YBConditionImageView : public UXImageView {
    KQ_CLASS(YBConditionImageView, UXImageView)

public:
    static std::shared_ptr<YBConditionImageView> init()
    {
        auto view = std::shared_ptr<YBConditionImageView>(new YBConditionImageView());
        view->_initWithFrame({});
        return view;
    }
    std::optional<GRSize> _layoutContentSize() const override
    {
        // With no image set there is no size to report, and the resolver gets none rather than a
        // size of zero.
        return image() ? std::optional<GRSize>(image()->size()) : std::nullopt;
    }

protected:
    YBConditionImageView() = default;
};
KQ_REGISTER_CLASS(YBConditionImageView)

std::shared_ptr<YBDayForecastView> YBDayForecastView::initWithFrameToday(GRRect frame, bool today)
{
    // The order matters: today_ and the views have to be in place before setupConstraints, which
    // dereferences the three labels and then either the description label or the image view, as
    // today_ tells it.
    auto row = std::shared_ptr<YBDayForecastView>(new YBDayForecastView());
    row->_initWithFrame(frame);
    row->today_ = today;
    auto font = dayFont();
    row->dayNameLabel_ = label(WeatherTextColor(0), font);
    // The name is the one text that may shrink its font; setupConstraints leaves it out of the
    // views that must keep their width.
    row->dayNameLabel_->setAdjustsFontSizeToFitWidth(true);
    // Digits of equal width keep the temperatures in line from row to row.
    row->highTempLabel_ = label(WeatherTextColor(0), WeatherMonospacedDigitsFont(font));
    row->lowTempLabel_ = label(WeatherTextColor(1), WeatherMonospacedDigitsFont(font));
    row->addSubview(row->dayNameLabel_);
    row->addSubview(row->highTempLabel_);
    row->addSubview(row->lowTempLabel_);
    if (today) {
        row->dayDescriptionLabel_ = label(WeatherTextColor(0), descriptionFont());
        row->addSubview(row->dayDescriptionLabel_);
    } else {
        row->conditionImageView_ = YBConditionImageView::init();
        row->conditionImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        row->addSubview(row->conditionImageView_);
    }
    row->setupConstraints();
    return row;
}

void YBDayForecastView::setupConstraints()
{
    // The day name is left out, so it gives way first when the width runs short. One of the first
    // two entries is null in each row, hence the check in the loop.
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{dayDescriptionLabel_, conditionImageView_,
                                                                           highTempLabel_, lowTempLabel_})
        if (view) view->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, 0);
    auto& name = *dayNameLabel_;
    auto& high = *highTempLabel_;
    auto& low = *lowTempLabel_;
    // Keep this entry first and private to this set: _isStackedLayout tells the layout from its
    // active state. The stacked set makes a name.leading of its own for that reason.
    nonStacked_ = {named(name.leadingAnchor().constraintEqualToAnchor(leadingAnchor()), "name.leading")};
    if (today_) {
        auto& description = *dayDescriptionLabel_;
        nonStacked_.push_back(named(UXConstraintWithSystemSpacingAfter(description.leadingAnchor(), UXLayoutRelation::Equal,
                                                                       name.trailingAnchor()),
                                    "description.leading"));
        // The description stays next to the name, while this minimum spacing lets the free width
        // of the row collect before the high temperature.
        nonStacked_.push_back(named(UXConstraintWithSystemSpacingAfter(high.leadingAnchor(),
                                                                       UXLayoutRelation::GreaterThanOrEqual,
                                                                       description.trailingAnchor()),
                                    "high.leading"));
    } else {
        auto& image = *conditionImageView_;
        // At 999 the centring yields to the required spacings that follow, so a long day name
        // pushes the image off centre instead of running into it.
        nonStacked_.push_back(named(image.centerXAnchor().constraintEqualToAnchor(centerXAnchor()), "image.centerX", 999));
        nonStacked_.push_back(named(UXConstraintWithSystemSpacingAfter(image.leadingAnchor(),
                                                                       UXLayoutRelation::GreaterThanOrEqual,
                                                                       name.trailingAnchor()),
                                    "image.leading"));
        nonStacked_.push_back(named(UXConstraintWithSystemSpacingAfter(high.leadingAnchor(),
                                                                       UXLayoutRelation::GreaterThanOrEqual,
                                                                       image.trailingAnchor()),
                                    "high.leading"));
    }
    // The gap is measured from the low label's trailing edge, so the low text's own width lies
    // inside it; setHighTempPadding widens it for that. Both sets hold this same object, so a
    // padding set in one layout also applies in the other.
    highTrailing_ = named(high.trailingAnchor().constraintEqualToAnchor(low.trailingAnchor(), -_minimumHighLowSpacing()),
                          "high.trailing");
    nonStacked_.push_back(highTrailing_);
    nonStacked_.push_back(named(low.trailingAnchor().constraintEqualToAnchor(trailingAnchor()), "low.trailing"));
    nonStacked_.push_back(named(name.topAnchor().constraintEqualToAnchor(topAnchor()), "name.top"));
    nonStacked_.push_back(named(name.bottomAnchor().constraintEqualToAnchor(bottomAnchor()), "name.bottom"));
    nonStacked_.push_back(
        named(high.firstBaselineAnchor().constraintEqualToAnchor(name.firstBaselineAnchor()), "high.baseline"));
    nonStacked_.push_back(named(low.firstBaselineAnchor().constraintEqualToAnchor(name.firstBaselineAnchor()), "low.baseline"));
    if (today_)
        nonStacked_.push_back(named(dayDescriptionLabel_->firstBaselineAnchor().constraintEqualToAnchor(
                                        name.firstBaselineAnchor()),
                                    "description.baseline"));
    else
        nonStacked_.push_back(
            named(conditionImageView_->centerYAnchor().constraintEqualToAnchor(centerYAnchor()), "image.centerY"));

    // The first line holds the name and its neighbour, the second the two temperatures, starting
    // at the leading edge. The second line hangs from the name's bottom, and the high label's
    // bottom closes the row.
    stacked_ = {named(name.leadingAnchor().constraintEqualToAnchor(leadingAnchor()), "name.leading"),
                named(name.topAnchor().constraintEqualToAnchor(topAnchor()), "name.top")};
    if (today_) {
        auto& description = *dayDescriptionLabel_;
        stacked_.push_back(named(UXConstraintWithSystemSpacingAfter(description.leadingAnchor(), UXLayoutRelation::Equal,
                                                                    name.trailingAnchor()),
                                 "description.leading"));
        stacked_.push_back(named(name.trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()), "name.trailing"));
        stacked_.push_back(named(description.firstBaselineAnchor().constraintEqualToAnchor(name.firstBaselineAnchor()),
                                 "description.baseline"));
    } else {
        auto& image = *conditionImageView_;
        stacked_.push_back(named(UXConstraintWithSystemSpacingAfter(image.leadingAnchor(), UXLayoutRelation::Equal,
                                                                    name.trailingAnchor()),
                                 "image.leading"));
        stacked_.push_back(named(image.trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()), "image.trailing"));
        stacked_.push_back(named(image.bottomAnchor().constraintEqualToAnchor(name.bottomAnchor()), "image.bottom"));
    }
    stacked_.push_back(named(high.leadingAnchor().constraintEqualToAnchor(leadingAnchor()), "high.leading"));
    // This also places the low label, which has no horizontal tie to the row in this set: its
    // trailing edge lies the width of the gap beyond the high label's.
    stacked_.push_back(highTrailing_);
    stacked_.push_back(named(high.topAnchor().constraintEqualToAnchor(name.bottomAnchor()), "high.top"));
    stacked_.push_back(named(high.bottomAnchor().constraintEqualToAnchor(bottomAnchor()), "high.bottom"));
    stacked_.push_back(named(low.firstBaselineAnchor().constraintEqualToAnchor(high.firstBaselineAnchor()), "low.baseline"));
    // The flag has to agree with the set activated next, because updateConstraints and
    // sideBySideFittingWidth trust it when they swap.
    useStacked_ = false;
    UXLayoutConstraint::activateConstraints(nonStacked_);
}

void YBDayForecastView::setForecastTemperatureUnit(const WeatherDayForecast* forecast, int32_t unit)
{
    KQ_ASSERT_MSG(forecast != nullptr, "Invalid parameter not satisfying: %s", "forecast");
    highTempLabel_->setText(WeatherTemperatureText(forecast->high, unit));
    lowTempLabel_->setText(WeatherTemperatureText(forecast->low, unit));
    // The short name leaves room for the much larger letters of the accessibility sizes.
    dayNameLabel_->setText(accessibilityTextSize() ? WeatherShortWeekdayName(forecast->dayOfWeek)
                                                   : WeatherFullWeekdayName(forecast->dayOfWeek));
    if (today_) {
        std::string word = WeatherLocalizedString("TODAY");
        dayDescriptionLabel_->setText(KQLocalizedUppercaseString(word));
    } else {
        conditionImageView_->setImage(WeatherConditionImageForCode(forecast->icon, 4));
    }
    // New texts change the width the line needs, so the choice of layout is marked for another
    // look; it is made at the next updateConstraintsIfNeeded.
    setNeedsUpdateConstraints();
    setNeedsLayout();
}

std::string YBDayForecastView::debugDescription() const
{
    return KQFormat("<%@: %p, today = %s, day = %@, description = %@, condition = %@, high = %@, low = %@>", className(),
                    static_cast<const void*>(this), today_ ? "YES" : "NO", describe(dayNameLabel_),
                    describe(dayDescriptionLabel_), describe(conditionImageView_), describe(highTempLabel_),
                    describe(lowTempLabel_));
}

double YBDayForecastView::lowTempWidth() const { return lowTempLabel_->sizeThatFits({0, 0}).width; }

void YBDayForecastView::setHighTempPadding(double padding)
{
    // The padding replaces the previous one and does not add to it: with a minimum of 25, a
    // padding of 10 gives -35, however often it is set.
    highTrailing_->setConstant(-(_minimumHighLowSpacing() + padding));
}

double YBDayForecastView::_minimumHighLowSpacing() const { return WeatherIsShortDevice() ? 20 : 25; }

double YBDayForecastView::firstBaselineOffsetFromTop() const
{
    // Reads the label's frame, so the result holds for the last layout done.
    return dayNameLabel_->frame().y() + dayNameLabel_->firstBaseline();
}

double YBDayForecastView::lastBaselineOffsetFromTop() const
{
    // The high label is on the last line in both layouts. Side by side it shares the name's
    // baseline and both offsets agree; stacked it sits one line lower.
    return highTempLabel_->frame().y() + highTempLabel_->firstBaseline();
}

bool YBDayForecastView::_isStackedLayout() const { return !nonStacked_.front()->isActive(); }

double YBDayForecastView::rowHeight()
{
    // A pending update may still swap the sets, so it runs before the layout is asked for. With
    // line heights of 24 the row is 24 high side by side and 48 stacked.
    updateConstraintsIfNeeded();
    double height = dayNameLabel_->font()->lineHeight();
    return _isStackedLayout() ? height + highTempLabel_->font()->lineHeight() : height;
}

void YBDayForecastView::sizeToFitWidth(double width)
{
    GRRect f = frame();
    // The new width goes in first, with the old height, because updateConstraints compares against
    // the bounds. The height can be set once the layout for that width is known.
    setFrame(GRRect(f.x(), f.y(), width, f.height()));
    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
    setFrame(GRRect(f.x(), f.y(), width, rowHeight()));
}

void YBDayForecastView::updateConstraintsIfNeeded()
{
    if (!needsUpdateConstraints_) return;
    // Cleared before the call, so a request made during updateConstraints stays pending for the
    // next time.
    needsUpdateConstraints_ = false;
    updateConstraints();
}

double YBDayForecastView::sideBySideFittingWidth()
{
    // The stacked set needs less width, so measuring it would make a stacked row seem to fit,
    // unstack, and stack again at the next update. The side-by-side set is therefore activated for
    // the measurement and swapped out again; useStacked_ stays as it is.
    if (!useStacked_) return UXCompressedFittingWidth(*this);
    // Deactivate first, then activate, here and at each other swap: highTrailing_ is in both sets,
    // and the reverse order would leave it inactive.
    UXLayoutConstraint::deactivateConstraints(stacked_);
    UXLayoutConstraint::activateConstraints(nonStacked_);
    double width = UXCompressedFittingWidth(*this);
    UXLayoutConstraint::deactivateConstraints(nonStacked_);
    UXLayoutConstraint::activateConstraints(stacked_);
    return width;
}

void YBDayForecastView::updateConstraints()
{
    if (!today_) return;
    double fitting = sideBySideFittingWidth();
    double width = bounds().width();
    // A line that needs 340 in a width of 320 stacks, and returns to one line once the width
    // reaches 340, since an exact fit counts as fitting. Checking useStacked_ as well avoids
    // swapping when the right set is already active.
    if (fitting > width && !useStacked_) {
        UXLayoutConstraint::deactivateConstraints(nonStacked_);
        UXLayoutConstraint::activateConstraints(stacked_);
        useStacked_ = true;
    } else if (fitting <= width && useStacked_) {
        UXLayoutConstraint::deactivateConstraints(stacked_);
        UXLayoutConstraint::activateConstraints(nonStacked_);
        useStacked_ = false;
    }
}
