/*
 * Builds the text of one city card from three labels and, for the local city, an arrow image, and
 * places them with constraints. The factory makes the labels first and the constraints last, since
 * the constraints are anchored to labels that must already be subviews. Later setters change
 * texts, swap the constraints that depend on the layout, or show and hide the arrow. Values read
 * once per process sit in one shared struct. A debug preference can leave a card with no labels at
 * all, so the text and layout setters check for that.
 */
#include "weather/shell/YBWeatherCardView.h"

#include <optional>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "weather/shell/YBPageLayouts.h"

KQ_REGISTER_CLASS(YBWeatherCardView)

namespace {

constexpr double kMargin = 16;
constexpr double kIndicatorGap = 5;

// An empty member means "not asked yet". The flags are optional so that a stored false is told
// apart from a value nobody has read.
struct CardShared {
    UXImageRef indicator;
    std::optional<bool> hideTopCellTime;
    std::optional<bool> suppressForeground;
};

CardShared& shared()
{
    // Made on the first call and not deleted here, so references to it stay good until the process
    // ends. The test hook overwrites the contents in place and leaves the address as it is.
    static CardShared* s = [] {
        auto* made = new CardShared();
        kq::detail::addTestResetHook([made] { *made = CardShared(); });
        return made;
    }();
    return *s;
}

bool suppressForeground()
{
    // Read once: a change of the preference shows only after the shared values are reset.
    auto& s = shared();
    if (!s.suppressForeground)
        s.suppressForeground = WeatherInternalPreferences::boolForKey("ModernUIDebugSuppressForeground");
    return *s.suppressForeground;
}

UXFontRef titleOne() { return UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1); }

std::shared_ptr<UXLabel> cardLabel(UXFontRef font)
{
    auto label = WeatherLabelMake();
    label->setFont(std::move(font));
    // The card's own constraints place the label; ones derived from its frame would compete with
    // them.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

}  // namespace

std::shared_ptr<YBWeatherCardView> YBWeatherCardView::initWithFrameStackView(GRRect frame, bool stacked)
{
    auto card = std::shared_ptr<YBWeatherCardView>(new YBWeatherCardView());
    card->_initWithFrame(frame);
    card->setBackgroundColor(UXColor::clearColor());
    // Set before createConstraints(), which reads it to pick the layout.
    card->stacked_ = stacked;
    // A suppressed card stays empty: its label pointers are null and it has no constraints.
    if (suppressForeground()) return card;
    card->timeLabel_ = cardLabel(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline));
    card->timeLabel_->setAdjustsFontForContentSizeCategory(true);
    card->timeLabel_->setTextAlignment(UXTextAlignment::Left);
    card->addSubview(card->timeLabel_);
    card->cityNameLabel_ = cardLabel(titleOne());
    card->cityNameLabel_->setTextAlignment(UXTextAlignment::Left);
    card->addSubview(card->cityNameLabel_);
    card->temperatureLabel_ = cardLabel(_createTemperatureFont());
    card->addSubview(card->temperatureLabel_);
    // Needs all three labels in the view, because it dereferences them without a check.
    card->createConstraints();
    return card;
}

void YBWeatherCardView::_resetSharedValuesForTesting() { shared() = CardShared(); }

UXImageRef YBWeatherCardView::locationIndicatorImage()
{
    auto& s = shared();
    // The app's "Location" arrow, drawn flat in white (the app's own drawing, 11 points, when the bundle has none).
    if (!s.indicator) s.indicator = YBGlyphInWhiteAtAlpha(YBBundleImageNamed("Location", {11, 11}), 1.0);
    return s.indicator;
}

bool YBWeatherCardView::shouldHideTopCellTime()
{
    auto& s = shared();
    if (!s.hideTopCellTime) {
        KQValue traits = KQDeviceAnswers::copyAnswer(KQDeviceAnswerArtworkTraits);
        int64_t subType = 0;
        // If the answer is no dictionary, or its entry no number, subType stays 0. That matches
        // none of the three values, so the time stays visible. An entry of 2436 gives true.
        if (traits.isDictionary()) {
            KQValue value = traits.dictionaryValue().objectForKey(KQValue(KQDeviceArtworkDeviceSubTypeKey));
            if (value.isNumber()) subType = value.integerValue();
        }
        s.hideTopCellTime = subType == 1792 || subType == 2436 || subType == 2688;
    }
    return *s.hideTopCellTime;
}

UXFontRef YBWeatherCardView::_createTemperatureFont()
{
    // The interface font of type 140 at 60 points, its grade-2 copy, monospaced digits.
    auto graded = UXFont::systemFontOfSize(60)->fontWithGrade(2);
    return UXFont::fontWithDescriptorSize(graded->fontDescriptor().fontDescriptorByAddingFeature({6, 0}), 0);
}

// Gives an empty string both when the card has no label and when the label has no text.
std::string YBWeatherCardView::temperature() const
{
    return temperatureLabel_ ? temperatureLabel_->text().value_or("") : std::string();
}

void YBWeatherCardView::setTemperature(const std::string& temperature)
{
    // The label is the only store of this text, so on a card without labels it is dropped.
    if (temperatureLabel_) temperatureLabel_->setText(temperature);
}

void YBWeatherCardView::setCityName(const std::string& name)
{
    // Kept apart from the label, so cityName() answers on a card without labels too.
    cityName_ = name;
    if (cityNameLabel_) cityNameLabel_->setText(name);
}

// The baselines form a chain: the time hangs from the card's top, the name from the time, and the
// stacked temperature from the name. Where font scaling leaves the numbers unchanged, they lie at
// 31, 64 (31 + 33) and 109 (64 + 45) points.
void YBWeatherCardView::createConstraints()
{
    std::vector<UXLayoutConstraintRef> all;
    all.push_back(timeLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), kMargin));
    for (auto& c : constraintsBasedOnDisplayMode()) all.push_back(c);
    timeBaselineConstraint =
        timeLabel_->lastBaselineAnchor().constraintEqualToAnchor(topAnchor(), timeLabel_->font()->_scaledValueForValue(31));
    all.push_back(timeBaselineConstraint);
    cityNameLeadingConstraint = cityNameLabel_->leadingAnchor().constraintEqualToAnchor(timeLabel_->leadingAnchor());
    all.push_back(cityNameLeadingConstraint);
    cityNameBaselineConstraint = cityNameLabel_->lastBaselineAnchor().constraintEqualToAnchor(
        timeLabel_->lastBaselineAnchor(), cityNameLabel_->font()->_scaledValueForValue(33));
    all.push_back(cityNameBaselineConstraint);
    UXLayoutConstraint::activateConstraints(all);
    // A short width compresses the name before the temperature.
    cityNameLabel_->setContentCompressionResistancePriorityForAxis(250, 0);
}

// Makes new constraints for the present stacked_ value, stores them in the members and returns
// them inactive; the caller activates them. Members used only by the other layout keep their old
// objects.
std::vector<UXLayoutConstraintRef> YBWeatherCardView::constraintsBasedOnDisplayMode()
{
    if (stacked_) {
        temperatureLeadingConstraint =
            temperatureLabel_->leadingAnchor().constraintEqualToAnchor(cityNameLabel_->leadingAnchor());
        // The distance of 45 scales with the name's title font, not with the 60-point temperature
        // font.
        temperatureBaselineConstraint = temperatureLabel_->lastBaselineAnchor().constraintEqualToAnchor(
            cityNameLabel_->lastBaselineAnchor(), titleOne()->_scaledValueForValue(45));
        // The negative constant insets from the right: in a card 375 wide the text ends at 359 or
        // earlier.
        temperatureTrailingConstraint =
            temperatureLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor(), -kMargin);
        cityNameTrailingConstraint =
            cityNameLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor(), -kMargin);
        return {temperatureLeadingConstraint, temperatureBaselineConstraint, temperatureTrailingConstraint,
                cityNameTrailingConstraint};
    }
    temperatureCenterYConstraint = temperatureLabel_->centerYAnchor().constraintEqualToAnchor(centerYAnchor());
    temperatureTrailingConstraint = temperatureLabel_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -kMargin);
    // The name gives way to the temperature. In a card 375 wide with a temperature 80 wide, the
    // temperature spans 279 to 359 and the name ends by 263.
    cityNameTrailingConstraint =
        cityNameLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(temperatureLabel_->leadingAnchor(), -kMargin);
    return {temperatureCenterYConstraint, temperatureTrailingConstraint, cityNameTrailingConstraint};
}

void YBWeatherCardView::updateConstraintsForDisplayModeChange()
{
    // Collected and deactivated before constraintsBasedOnDisplayMode() runs, as that call
    // overwrites the members and the references to the active constraints would be lost. Members
    // the card has not needed yet are null and skipped.
    std::vector<UXLayoutConstraintRef> old;
    for (const auto& c : {temperatureLeadingConstraint, temperatureTrailingConstraint, cityNameTrailingConstraint,
                          temperatureBaselineConstraint, temperatureCenterYConstraint})
        if (c) old.push_back(c);
    UXLayoutConstraint::deactivateConstraints(old);
    UXLayoutConstraint::activateConstraints(constraintsBasedOnDisplayMode());
    setNeedsLayout();
}

void YBWeatherCardView::setIsViewStacked(bool stacked)
{
    // With no labels there is nothing to lay out, so just the flag is kept.
    if (!cityNameLabel_) {
        stacked_ = stacked;
        return;
    }
    if (stacked != stacked_) {
        // The flag must change before the constraints are rebuilt, because the rebuild reads it.
        stacked_ = stacked;
        setCityName(cityName_);
        updateConstraintsForDisplayModeChange();
    }
    // Applied even when the flag did not change, since the factory does not set these properties.
    // Stacked, the name wraps over any number of lines (0 means no limit); unstacked, it is one
    // line cut at its end.
    cityNameLabel_->setAdjustsFontSizeToFitWidth(stacked);
    cityNameLabel_->setLineBreakMode(stacked ? UXLineBreakMode::ByWordWrapping : UXLineBreakMode::ByTruncatingTail);
    cityNameLabel_->setNumberOfLines(stacked ? 0 : 1);
}

void YBWeatherCardView::setIsLocalWeatherCity(bool local)
{
    // A suppressed card must leave here, as the last line below uses the time label unchecked.
    if (local == local_ || suppressForeground()) return;
    local_ = local;
    if (local) {
        // The arrow and its constraints are made once; later changes just hide or show it.
        if (!indicator_) {
            indicator_ = UXImageView::initWithImage(locationIndicatorImage());
            indicator_->sizeToFit();
            indicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
            addSubview(indicator_);
            // Follows addSubview, because a constraint between two views needs a common ancestor
            // when it is activated.
            createLocationIndicatorConstraints();
        }
        indicator_->setHidden(false);
        setNeedsLayout();
    } else if (indicator_) {
        indicator_->setHidden(true);
    }
    // Hidden but not removed, so the name can stay anchored to it. A city that stops being local
    // gets its time back.
    timeLabel_->setHidden(local && shouldHideTopCellTime());
}

void YBWeatherCardView::createLocationIndicatorConstraints()
{
    if (!indicator_) return;
    // With the time hidden the arrow follows the name instead. Its top is one cap height above the
    // name's baseline, level with the tops of the capitals.
    if (shouldHideTopCellTime()) {
        indicatorConstraints_ = {
            indicator_->topAnchor().constraintEqualToAnchor(cityNameLabel_->lastBaselineAnchor(), -titleOne()->capHeight()),
            indicator_->leftAnchor().constraintEqualToAnchor(cityNameLabel_->rightAnchor(), kIndicatorGap)};
    } else {
        // "[_timeLabel]-(5)-[_locationIndicatorView]" and the arrow's foot on the time's baseline.
        indicatorConstraints_ = {
            timeLabel_->lastBaselineAnchor().constraintEqualToAnchor(indicator_->bottomAnchor()),
            indicator_->leadingAnchor().constraintEqualToAnchor(timeLabel_->trailingAnchor(), kIndicatorGap)};
    }
    UXLayoutConstraint::activateConstraints(indicatorConstraints_);
}
