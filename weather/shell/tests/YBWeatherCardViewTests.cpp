/*
 * Builds weather cards in stacked and unstacked form and checks which layout constraints each form
 * yields, which of them are active, and how the labels and location arrow react. Constraints are
 * turned into short text lines, so a whole arrangement is compared as an ordered list of strings.
 * The fixture fixes the screen size, and a test can also set the device subtype that decides where
 * the arrow goes. That choice has to be in place before the card is created.
 */
#include "weather/shell/YBWeatherCardView.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class YBWeatherCardViewTests : public KQTestEnvironment {
protected:
    // The base environment is set up first, then the screen is given the same 375 width that the
    // card frames use.
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 812}, 3);
    }
    // The answer set here is a dictionary with the subtype as its single entry.
    static void artworkSubType(int64_t subType)
    {
        KQDeviceTesting::setAnswer(KQDeviceAnswerArtworkTraits,
                                   KQDictionary{{KQValue(KQDeviceArtworkDeviceSubTypeKey), KQValue(subType)}});
    }
};

// first attribute of first item = second attribute of second item + constant, as a readable line.
std::string line(const UXLayoutConstraintRef& c, const YBWeatherCardView& card)
{
    auto name = [&](const std::shared_ptr<KQObject>& item) -> std::string {
        if (item.get() == &card) return "card";
        if (item == card.timeLabel()) return "time";
        if (item == card.cityNameLabel()) return "name";
        if (item == card.temperatureLabel()) return "temperature";
        if (item == card._locationIndicatorView()) return "arrow";
        return "?";
    };
    const char* relation = c->relation() == UXLayoutRelation::Equal ? "=" : c->relation() == UXLayoutRelation::LessThanOrEqual ? "<=" : ">=";
    return name(c->firstAnchor().item()) + "." + std::to_string(int(c->firstAnchor().attribute())) + " " + relation + " " +
           name(c->secondAnchor()->item()) + "." + std::to_string(int(c->secondAnchor()->attribute())) + " " +
           std::to_string(int(c->constant()));
}

}  // namespace

TEST_F(YBWeatherCardViewTests, EachLayoutHasItsDisplayModeConstraintsInOrder)
{
    auto card = YBWeatherCardView::initWithFrameStackView({0, 0, 375, 90}, false);
    // The list is compared in order, so reordering the constraints fails the test even if the
    // layout is the same. With a card 375 wide, "temperature.6 = card.6 -16" puts the trailing
    // edge at 359 in a left-to-right layout.
    auto unstacked = card->constraintsBasedOnDisplayMode();
    std::vector<std::string> lines;
    for (const auto& c : unstacked) lines.push_back(line(c, *card));
    // Attributes: 6 trailing, 10 centre y, 5 leading, 11 last baseline.
    EXPECT_EQ(lines, (std::vector<std::string>{"temperature.10 = card.10 0", "temperature.6 = card.6 -16",
                                               "name.6 <= temperature.5 -16"}));
    auto first = YBWeatherCardView::initWithFrameStackView({0, 0, 375, 90}, true);
    lines.clear();
    for (const auto& c : first->constraintsBasedOnDisplayMode()) lines.push_back(line(c, *first));
    EXPECT_EQ(lines, (std::vector<std::string>{"temperature.5 = name.5 0", "temperature.11 = name.11 45",
                                               "temperature.6 <= card.6 -16", "name.6 <= card.6 -16"}));

    // A double switch brings the first arrangement back, with the old constraints inactive.
    auto before = card->temperatureTrailingConstraint;
    card->setIsViewStacked(true);
    auto stackedTrailing = card->temperatureTrailingConstraint;
    EXPECT_FALSE(before->isActive());
    EXPECT_TRUE(card->temperatureBaselineConstraint->isActive());
    card->setIsViewStacked(false);
    EXPECT_FALSE(stackedTrailing->isActive());
    EXPECT_FALSE(card->temperatureBaselineConstraint->isActive());
    EXPECT_TRUE(card->temperatureCenterYConstraint->isActive());
    EXPECT_EQ(line(card->temperatureTrailingConstraint, *card), "temperature.6 = card.6 -16");
    EXPECT_TRUE(card->cityNameBaselineConstraint->isActive());
}

TEST_F(YBWeatherCardViewTests, TheSameStackedValueRebuildsNothingButSetsTheNameLabelAgain)
{
    auto card = YBWeatherCardView::initWithFrameStackView({0, 0, 375, 90}, true);
    card->setCityName("Llanfairpwllgwyngyll");
    // Held to show that setting the value the card already has leaves the same constraint object
    // in place.
    auto trailing = card->temperatureTrailingConstraint;
    card->setIsViewStacked(true);
    EXPECT_EQ(card->temperatureTrailingConstraint, trailing);
    EXPECT_TRUE(card->cityNameLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(card->cityNameLabel()->lineBreakMode(), UXLineBreakMode::ByWordWrapping);
    // A real change of form swaps the name label from shrinking and word wrapping to tail
    // truncation, while its text stays.
    card->setIsViewStacked(false);
    EXPECT_FALSE(card->cityNameLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(card->cityNameLabel()->lineBreakMode(), UXLineBreakMode::ByTruncatingTail);
    EXPECT_EQ(card->cityNameLabel()->text(), "Llanfairpwllgwyngyll");
    card->setTemperature("-12°");
    EXPECT_EQ(card->temperature(), "-12°");
    EXPECT_EQ(card->temperatureLabel()->font()->grade(), 2);
    EXPECT_EQ(card->temperatureLabel()->font()->pointSize(), 60);
}

TEST_F(YBWeatherCardViewTests, TheArrowFollowsTheNameOnTallScreensAndTheTimeElsewhere)
{
    for (int64_t subType : {1792, 2436, 2688, 0, 2208}) {
        SCOPED_TRACE(subType);
        // Runs on each pass before the card is made, so that a value shared from the previous
        // subtype can't decide this one's layout.
        YBWeatherCardView::_resetSharedValuesForTesting();
        artworkSubType(subType);
        // 1792, 2436 and 2688 count as tall; 0 and 2208 do not.
        bool tall = subType != 0 && subType != 2208;
        auto card = YBWeatherCardView::initWithFrameStackView({0, 0, 375, 90}, false);
        card->setIsLocalWeatherCity(true);
        ASSERT_NE(card->_locationIndicatorView(), nullptr);
        // The arrow is drawn, not a blank image.
        const auto& image = card->_locationIndicatorView()->image();
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->bitmap() || !image->operations().empty());
        EXPECT_EQ(image->size(), (GRSize{11, 11}));
        // For a local city, the time label is hidden on tall screens, where the arrow is tied to
        // the name instead.
        EXPECT_EQ(card->timeLabel()->isHidden(), tall);
        EXPECT_TRUE(card->timeLabel()->adjustsFontForContentSizeCategory()) << "the time follows the text size";
        std::vector<std::string> lines;
        for (const auto& c : card->_indicatorConstraints()) lines.push_back(line(c, *card));
        // Attributes: 1 left, 2 right, 3 top, 4 bottom.
        auto expected = tall ? std::vector<std::string>{"arrow.3 = name.11 -19", "arrow.1 = name.2 5"}
                             : std::vector<std::string>{"time.11 = arrow.4 0", "arrow.5 = time.6 5"};
        // On tall screens the arrow's top sits 19 above the name's last baseline; being 11 high,
        // it ends 8 above it. Elsewhere its bottom lies on the time's baseline.
        EXPECT_EQ(lines, expected);

        // Turning the local flag off hides the arrow and shows the time again on every subtype;
        // turning it on reuses the same view.
        auto arrow = card->_locationIndicatorView();
        card->setIsLocalWeatherCity(false);
        EXPECT_TRUE(arrow->isHidden());
        EXPECT_FALSE(card->timeLabel()->isHidden());
        card->setIsLocalWeatherCity(true);
        EXPECT_EQ(card->_locationIndicatorView(), arrow);
        EXPECT_FALSE(arrow->isHidden());
    }
}
