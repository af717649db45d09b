/*
 * Checks the text treatment, an animation that takes over the page header's labels for certain
 * weather conditions. A package file is chosen by condition code, screen scale and screen height;
 * when it loads and has a text effect layer, the labels move from the header into that layer. Each
 * update first undoes the previous treatment, and every case without a usable treatment has to
 * leave the labels in the header, or the page would lose its city name and temperature.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/kits/weather/WeatherAnimationPackage.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/YBWeatherCityView.h"

namespace {

// The root measures 750 by 1624, twice the 375 by 812 screen of the fixture. The layer name
// Text_Effect_Layer is what the view looks for.
constexpr const char* kPackage = R"({"root": {"name": "Root", "bounds": [750, 1624], "sublayers": [
    {"name": "Glow", "bounds": [10, 10]},
    {"name": "Text_Effect_Layer", "bounds": [640, 300], "position": [375, 200]}]}})";

class YBTextTreatmentTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 812}, 2);
        view = YBWeatherCityView::initWithFrame({0, 0, 375, 812});
    }
    // Writes a package where the view looks for it. The name has to match
    // textTreatmentFileNameForCondition exactly, without the extension.
    void package(const std::string& name, const std::string& contents)
    {
        writeFile(std::string(kWeatherServicesBundlePath) + "/" + name + "." + kWeatherAnimationPackageExtension, contents);
    }
    bool headerHoldsLabels()
    {
        return view->pageCityName()->superview() == view->pageHeaderView() &&
               view->pageTemperature()->superview() == view->pageHeaderView();
    }
    std::shared_ptr<YBWeatherCityView> view;
};

}  // namespace

TEST_F(YBTextTreatmentTests, TheFileNameFollowsCodeScaleAndHeight)
{
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    EXPECT_EQ(YBWeatherCityView::textTreatmentFileNameForCondition(24), "24_treatment@2x-667h");
    // Codes are padded to two digits, and 19 to 22 share one file.
    EXPECT_EQ(YBWeatherCityView::textTreatmentFileNameForCondition(2), "02_treatment@2x-667h");
    for (int code : {19, 20, 21, 22}) EXPECT_EQ(YBWeatherCityView::textTreatmentFileNameForCondition(code), "19_treatment@2x-667h");
    UXScreenTesting::configureMainScreen({320, 480}, 2);
    // A screen only 480 points high falls back to the 568 file.
    EXPECT_EQ(YBWeatherCityView::textTreatmentFileNameForCondition(24), "24_treatment@2x-568h");
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    EXPECT_EQ(YBWeatherCityView::textTreatmentFileNameForCondition(36), "36_treatment@3x-896h");
}

TEST_F(YBTextTreatmentTests, ATreatmentMovesTheHeaderLabelsIntoTheEffectLayerUntilTheNextUpdate)
{
    package("24_treatment@2x-812h", kPackage);
    view->updateTextTreatmentForConditionIndex(24);
    auto treatment = view->textTreatmentView();
    ASSERT_NE(treatment, nullptr);
    EXPECT_EQ(treatment->superview().get(), view.get());
    // The treatment lies over the page and must let touches through to it.
    EXPECT_FALSE(treatment->isUserInteractionEnabled());
    EXPECT_FALSE(headerHoldsLabels());
    auto root = treatment->layer()->sublayers().at(0);
    // 750 * 0.5 = 375, so the root fills the screen's width, and its position is the screen's
    // centre.
    EXPECT_EQ(root->transform(), UXTransform3D::makeScale(0.5, 0.5, 1));
    EXPECT_EQ(root->position(), (GRPoint{187.5, 406}));
    auto holder = view->pageCityName()->layer()->superlayer();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->superlayer()->name(), "Text_Effect_Layer");
    EXPECT_EQ(holder->sublayers().size(), 3u);
    // The centre of the 640 by 300 effect layer.
    EXPECT_EQ(holder->position(), (GRPoint{320, 150}));
    // The labels are laid out for 375 points and enlarged to the layer's 640, a factor of about
    // 1.707. The root's 0.5 applies on top, so on screen they appear at about 0.853.
    EXPECT_EQ(holder->transform(), UXTransform3D::makeScale(640 / 375.0, 640 / 375.0, 1));

    // The next update takes it away first, also when the new condition has none.
    view->updateTextTreatmentForConditionIndex(30);
    EXPECT_EQ(view->textTreatmentView(), nullptr);
    EXPECT_EQ(treatment->superview(), nullptr);
    EXPECT_TRUE(headerHoldsLabels());
    EXPECT_EQ(view->pageCityName()->layer()->superlayer(), nullptr);
}

TEST_F(YBTextTreatmentTests, NoTreatmentWithReduceMotionOffTallDevicesOrOutsidePages)
{
    package("24_treatment@2x-812h", kPackage);
    package("24_treatment@2x-667h", kPackage);
    // Files exist for both screen heights used here, so a missing treatment can only come from the
    // setting, the mode or the screen.
    UXAccessibilityTesting::setReduceMotionEnabled(true);
    view->updateTextTreatmentForConditionIndex(24);
    EXPECT_EQ(view->textTreatmentView(), nullptr);
    UXAccessibilityTesting::setReduceMotionEnabled(false);
    for (int64_t mode : {1, 2, 3}) {
        view->setMode(mode);
        view->updateTextTreatmentForConditionIndex(24);
        EXPECT_EQ(view->textTreatmentView(), nullptr) << mode;
    }
    // Back to the mode that allows a treatment, so that the 667-point screen is the one remaining
    // reason for having none.
    view->setMode(0);
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    view->updateTextTreatmentForConditionIndex(24);
    EXPECT_EQ(view->textTreatmentView(), nullptr);
    EXPECT_TRUE(headerHoldsLabels());
}

TEST_F(YBTextTreatmentTests, MissingBrokenOrIncompletePackagesLeaveTheHeaderDrawn)
{
    KQLogCapture capture;
    view->updateTextTreatmentForConditionIndex(2);  // no file: silent
    EXPECT_EQ(view->textTreatmentView(), nullptr);
    // A condition without a file is an ordinary case and logs nothing. This is checked before the
    // broken packages below write their lines.
    EXPECT_TRUE(capture.lines().empty());

    package("02_treatment@2x-812h", "{not json");
    view->updateTextTreatmentForConditionIndex(2);
    EXPECT_EQ(view->textTreatmentView(), nullptr);
    EXPECT_TRUE(capture.contains("Failed to decode animation package. Error "));

    package("36_treatment@2x-812h", R"({"root": {"name": "Root"}})");
    // This package decodes but has no layer to hold the labels, so it is given up before they
    // leave the header.
    view->updateTextTreatmentForConditionIndex(36);
    EXPECT_EQ(view->textTreatmentView(), nullptr);
    EXPECT_TRUE(capture.containsLine("Missing Text Effect layer"));
    EXPECT_TRUE(headerHoldsLabels());
    EXPECT_EQ(view->pageCityName()->layer()->superlayer(), nullptr);
}
