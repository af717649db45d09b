#include "weather/shell/YBCityPicker.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/intl/KQLocale.h"
#include "platform/location/KQMapSearchTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class RecordingPickerDelegate : public YBCityPickerViewDelegate {
public:
    void cityPickerViewControllerDidPickLocation(YBCityPickerViewController&,
                                                 const std::shared_ptr<WeatherLocation>& location) override
    {
        events.push_back("pick " + location->displayName());
        picked.push_back(location);
    }
    void cityPickerViewControllerHideLocationPickerAnimatedCompletion(YBCityPickerViewController&, bool animated,
                                                                      std::function<void()> completion) override
    {
        events.push_back(animated ? "hide animated" : "hide");
        // Hidden on the next turn, as a dismissal would be.
        if (completion) KQQueue::main()->async(std::move(completion));
    }
    std::vector<std::string> events;
    std::vector<std::shared_ptr<WeatherLocation>> picked;
};

KQOfflineCity offline(std::string name, float latitude, float longitude)
{
    KQOfflineCity city;
    city.name = name;
    city.displayName = name + ", Land";
    city.displayNameWithoutCountry = name;
    city.countryName = "Land";
    city.localeCode = "LD";
    city.timeZoneName = "Asia/Tokyo";
    city.classicIdentifier = "classic-" + name;
    city.latitude = latitude;
    city.longitude = longitude;
    return city;
}

std::shared_ptr<KQLocalSearchCompletion> completion(std::string title, std::optional<KQLocationCoordinate2D> at,
                                                    std::shared_ptr<KQMapItem> item = nullptr)
{
    return KQLocalSearchCompletion::initWithTitle(std::move(title), "", at, std::move(item));
}

bool sameColor(const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); }

}  // namespace

class YBCityPickerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQMapSearchTesting::installMapsLibrary(KQ_TEST_MAPS_LIBRARY);
    }

    // The picker in a navigation controller on screen, shown, keyboard up.
    void present()
    {
        picker = YBCityPickerViewController::init();
        picker->setDelegate(delegate);
        window = UXWindow::init();
        window->setRootViewController(UXNavigationController::initWithRootViewController(picker));
        window->makeKeyAndVisible();
        UXTestDriver::layout(*window);
        picker->didShow();
        runUntilIdle();
    }

    void type(const std::string& text)
    {
        for (char c : text) ASSERT_TRUE(UXTestDriver::typeText(std::string(1, c)));
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const auto& row : picker->displayedLocations()) out.push_back(row->fullName());
        return out;
    }

    std::string message()
    {
        auto label = picker->tablePlaceholderLabel();
        return label->isHidden() ? "(hidden)" : label->text().value_or("");
    }

    void withoutGlobalSearch(const std::vector<KQOfflineCity>& cities)
    {
        KQMapSearchTesting::setCountryConfiguration(KQMapsSupportsGlobalSearchInWeatherKey, false);
        KQMapSearchTesting::writeOfflineCities(cities);
    }

    std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
    std::shared_ptr<YBCityPickerViewController> picker;
    std::shared_ptr<UXWindow> window;
};

TEST_F(YBCityPickerTests, TypingSearchesOfflineAtOnceAndTheCompleterAfterAPause)
{
    withoutGlobalSearch({offline("Bern", 46.9f, 7.4f)});
    present();
    EXPECT_TRUE(picker->keyboardShowing());
    type("B");
    advance(0.3);
    type("e");
    advance(0.3);
    type("r");
    EXPECT_EQ(picker->_offlineSearchCount(), 3);
    EXPECT_TRUE(KQMapSearchTesting::completerQueries().empty());
    advance(1.4);
    EXPECT_TRUE(KQMapSearchTesting::completerQueries().empty());
    advance(0.1);
    EXPECT_EQ(picker->_offlineSearchCount(), 4);
    EXPECT_EQ(KQMapSearchTesting::completerQueries(), (std::vector<std::string>{"Ber"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bern, Land"}));
    runUntilIdle();
    EXPECT_EQ(picker->autocompleteValidationState(), 2u);

    // The search button runs both at once, without waiting.
    picker->searchField()->_clickSearchButton();
    EXPECT_EQ(picker->_offlineSearchCount(), 5);
    EXPECT_EQ(KQMapSearchTesting::completerQueries().size(), 2u);
    EXPECT_FALSE(picker->_hasPendingSearchTimer());

    // Dragging the rows puts the keyboard away; typing is ignored and editing refused while the finger is down.
    auto table = picker->completionTable();
    table->_setDragging(true);
    EXPECT_FALSE(picker->keyboardShowing());
    picker->searchField()->insertText("n");
    EXPECT_EQ(picker->_offlineSearchCount(), 5);
    EXPECT_FALSE(picker->searchField()->becomeFirstResponder());
    table->_setDragging(false);
    EXPECT_TRUE(picker->searchField()->becomeFirstResponder());
}

TEST_F(YBCityPickerTests, ClearingTheTextResetsBothSearchesAndDropsTheCompleterRowsAtOnce)
{
    withoutGlobalSearch({offline("Nara", 34.68f, 135.8f)});
    KQMapSearchTesting::setCompleterAnswer("Na", {completion("Naples", KQLocationCoordinate2D{40.85, 14.27})});
    present();
    type("Na");
    advance(1.5);
    runUntilIdle();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Nara, Land", "Naples"}));
    UXTestDriver::deleteBackward();
    UXTestDriver::deleteBackward();
    EXPECT_EQ(picker->autocompleteValidationState(), 0u);
    EXPECT_EQ(picker->geocodeValidationState(), 0u);
    EXPECT_FALSE(picker->_hasPendingSearchTimer());
    // Offline rows stay until the next search rebuilds the rows.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Nara, Land"}));
    EXPECT_EQ(message(), "(hidden)");
}

TEST_F(YBCityPickerTests, RowsPutOfflineCitiesFirstAndShowEachPlaceOnce)
{
    KQLogCapture capture;
    // Offline "Ma Zeta" lies about 1 m from the completer's "Ma One": only the completer row shows.
    withoutGlobalSearch({offline("Ma Zeta", 10.00001f, 20.0f), offline("Ma Beta", 30, 30), offline("Ma Bad", 95, 0),
                         offline("Ma Alpha", 40, 40)});
    KQMapSearchTesting::setCompleterAnswer(
        "Ma", {completion("Ma One", KQLocationCoordinate2D{10, 20}), completion("", KQLocationCoordinate2D{1, 1}),
               completion("Ma Two", KQLocationCoordinate2D{50, 50}), completion("Ma None", std::nullopt)});
    present();
    type("Ma");
    advance(1.5);
    runUntilIdle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Ma Alpha, Land", "Ma Beta, Land", "Ma One", "Ma Two"}));
    EXPECT_TRUE(capture.contains("Offline City Ma Bad has invalid coordinate <+95.00000000"));
    auto shown = capture.lines();
    auto displayed = std::find_if(shown.begin(), shown.end(),
                                  [](const KQLogLine& l) { return l.fullText.starts_with("Displayed locations: (Ma"); });
    ASSERT_NE(displayed, shown.end());
    EXPECT_EQ(displayed->publicText, "Displayed locations: <private>");

    // The row text picks out the search text.
    auto cell = kq::as<YBLocationPickerCell>(picker->completionTable()->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(cell, nullptr);
    auto text = cell->textLabel()->attributedText();
    EXPECT_TRUE(sameColor(text->attributesAtIndex(0).foregroundColor, UXColor::whiteColor()));
    EXPECT_FALSE(sameColor(text->attributesAtIndex(3).foregroundColor, UXColor::whiteColor()));
    EXPECT_TRUE(sameColor(cell->backgroundColor(), UXColor::clearColor()));
}

TEST_F(YBCityPickerTests, TheMessageTellsOfTheNetworkTheWaitAndAnEmptyResult)
{
    present();
    type("Q");  // global search: the offline list stays empty and the completer has not run
    EXPECT_EQ(message(), "(hidden)");
    advance(0.5);
    EXPECT_EQ(message(), "Checking City…");
    advance(1.0);
    runUntilIdle();
    EXPECT_EQ(message(), "No results found.");
    picker->setNetworkReachable(false);
    EXPECT_EQ(message(), "Network unavailable.");
    picker->setNetworkReachable(true);
    runUntilIdle();
    EXPECT_EQ(KQMapSearchTesting::completerQueries(), (std::vector<std::string>{"Q", "Q"}));
    EXPECT_EQ(message(), "No results found.");
    // The label is one row high, cut to the root view.
    auto frame = picker->tablePlaceholderLabel()->frame();
    EXPECT_DOUBLE_EQ(frame.height(), 36);
    EXPECT_LE(frame.maxX(), 375);
}

TEST_F(YBCityPickerTests, PromptAndOrientationsFollowRegionAndWidth)
{
    KQLocale::setCurrentLocaleIdentifier("fr_GB");
    present();
    EXPECT_EQ(picker->navigationItem()->prompt(), "Enter town, city, postcode, or airport location");
    EXPECT_EQ(picker->navigationItem()->titleView(), picker->searchField());
    ASSERT_NE(picker->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(picker->navigationItem()->rightBarButtonItem()->systemItem(), UXBarButtonSystemItem::Cancel);
    EXPECT_EQ(picker->supportedInterfaceOrientations(), UXInterfaceOrientationMask::Portrait);
    UXScreenTesting::configureMainScreen({768, 1024}, 2);
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(picker->supportedInterfaceOrientations(), UXInterfaceOrientationMask::All);
    EXPECT_FALSE(picker->shouldAutorotate());

    picker->navigationItem()->rightBarButtonItem()->_tap();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"hide animated"}));
}

TEST_F(YBCityPickerTests, OtherRegionsShowTheLocalizedPrompt)
{
    present();
    EXPECT_EQ(picker->navigationItem()->prompt(), "Enter city, zip code, or airport location");
}

TEST_F(YBCityPickerTests, PickingResolvesTheRowHidesThePickerAndThenSendsTheLocation)
{
    KQLogCapture capture;
    auto item = KQMapItem::mapItemWithFields({"Lima", {-12.05, -77.04}, "Lima", {}, "Peru", "PE", "America/Lima"});
    KQMapSearchTesting::setCompleterAnswer(
        "L", {completion("Lima", std::nullopt, item), completion("Leeds", KQLocationCoordinate2D{53.8, -1.55}),
              completion("Lund", std::nullopt)});
    present();
    type("L");
    advance(1.5);
    runUntilIdle();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Lima", "Leeds"}));
    auto table = picker->completionTable();

    UXTestDriver::selectRow(*table, {0, 0});
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"hide animated"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    runUntilIdle();
    ASSERT_EQ(delegate->events, (std::vector<std::string>{"hide animated", "pick Lima"}));
    EXPECT_EQ(delegate->picked[0]->countryAbbreviation(), "PE");
    EXPECT_EQ(delegate->picked[0]->timeZone(), "America/Lima");
    auto selected = capture.lines();
    EXPECT_TRUE(std::any_of(selected.begin(), selected.end(),
                            [](const KQLogLine& l) { return l.publicText == "Selected location <private>"; }));

    // A failed geocode with a valid coordinate tries again by coordinate.
    delegate->events.clear();
    KQMapSearchTesting::addGeocodeAnswer({}, KQError::make("MapsError", 4));
    KQMapSearchTesting::addGeocodeAnswer({{"Leeds", {53.8, -1.55}, "Leeds", {}, "UK", "GB", "Europe/London"}});
    UXTestDriver::selectRow(*table, {0, 1});
    runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"hide animated", "pick Leeds"}));
    auto requests = KQMapSearchTesting::geocodeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].completion, "Leeds");
    EXPECT_EQ(requests[1].coordinate, (KQLocationCoordinate2D{53.8, -1.55}));

    // Both failing: logged, deselected, and the picker stays.
    delegate->events.clear();
    UXTestDriver::selectRow(*table, {0, 1});
    runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_TRUE(capture.contains("Geocode Error: "));
    EXPECT_TRUE(capture.contains("Failed to add location Leeds with error: "));
}

TEST_F(YBCityPickerTests, AnOfflineCityFillsTheWeatherLocationFields)
{
    withoutGlobalSearch({offline("Osaka", 34.69f, 135.5f)});
    present();
    type("Os");
    UXTestDriver::selectRow(*picker->completionTable(), {0, 0});
    runUntilIdle();
    ASSERT_EQ(delegate->picked.size(), 1u);
    auto location = delegate->picked[0];
    EXPECT_EQ(location->city(), "Osaka");
    EXPECT_EQ(location->country(), "Land");
    EXPECT_EQ(location->countryAbbreviation(), "LD");
    EXPECT_EQ(location->timeZone(), "Asia/Tokyo");
    EXPECT_EQ(location->locationID(), "classic-Osaka");
    EXPECT_EQ(location->displayName(), "Osaka");
    EXPECT_EQ(location->coordinate().latitude, double(34.69f));
}

TEST_F(YBCityPickerTests, APickerThatIsGoneSendsNothing)
{
    KQMapSearchTesting::setCompleterAnswer("Y", {completion("York", KQLocationCoordinate2D{53.96, -1.08})});
    KQMapSearchTesting::addGeocodeAnswer({{"York", {53.96, -1.08}, "York", {}, "UK", "GB", "Europe/London"}});
    auto lonely = YBCityPickerViewController::init();
    lonely->setDelegate(delegate);
    lonely->loadViewIfNeeded();
    lonely->didShow();
    lonely->searchField()->insertText("Y");
    lonely->searchField()->_clickSearchButton();
    runUntilIdle();
    ASSERT_EQ(lonely->displayedLocations().size(), 1u);
    UXTestDriver::selectRow(*lonely->completionTable(), {0, 0});
    std::weak_ptr<YBCityPickerViewController> weak = lonely;
    lonely.reset();
    ASSERT_TRUE(weak.expired());
    runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(YBCityPickerTests, TheTouchButtonTestsItsCentredTouchArea)
{
    auto button = YBTouchButton::initWithFrame({0, 0, 22, 22});
    struct Case {
        GRSize touchSize;
        GRPoint point;
        bool inside;
    };
    const Case cases[] = {
        {{60, 60}, {11 + 25, 11}, true},  {{60, 60}, {11 + 31, 11}, false}, {{60, 60}, {11, 11 - 29}, true},
        {{0, 0}, {21, 21}, true},         {{0, 0}, {22, 11}, false},         {{0, 0}, {-1, 5}, false},
        {{10, 10}, {1, 1}, false},  // smaller than the bounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.touchSize.width << " at " << c.point.x << "," << c.point.y);
        button->setTouchSize(c.touchSize);
        EXPECT_EQ(button->pointInsideWithEvent(c.point, nullptr), c.inside);
    }
    // Its press strength and name are the plain button's own, whichever face sets them.
    button->setCharge(-0.5);
    button->setAccessibilityIdentifier("add");
    const UXButton& plain = *button;
    EXPECT_EQ(plain.charge(), -0.5);
    EXPECT_EQ(plain.accessibilityIdentifier(), "add");
}

TEST_F(YBCityPickerTests, TheCellPicksOutTheFirstInsensitiveMatch)
{
    auto cell = YBLocationPickerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "c");
    EXPECT_FALSE(cell->layer()->allowsGroupOpacity());
    EXPECT_FALSE(cell->layer()->allowsGroupBlending());
    EXPECT_TRUE(cell->textLabel()->adjustsFontForContentSizeCategory());
    cell->setTextHighlightedText("São Paulo, Sao Tome", "sao");
    auto text = cell->textLabel()->attributedText();
    UXRange effective;
    auto first = text->attributesAtIndex(0, &effective);
    EXPECT_TRUE(sameColor(first.foregroundColor, UXColor::whiteColor()));
    EXPECT_EQ(effective, (UXRange{0, 3}));
    EXPECT_TRUE(sameColor(text->attributesAtIndex(11).foregroundColor,
                          YBLocationPickerCell::grayTextAttributes().foregroundColor));
    EXPECT_EQ(cell->_contentString(), "São Paulo, Sao Tome");
    cell->setTextHighlightedText("", "x");
    EXPECT_EQ(cell->textLabel()->attributedText(), nullptr);
}

TEST_F(YBCityPickerTests, TheSelectedRowIsAnOverlayOnlyWhereTheGraphicsAffordIt)
{
    for (int64_t quality : {0, 1, 100}) {
        KQDeviceTesting::setAnswer("WeatherGraphicsQuality", KQValue(quality));
        WeatherClearGraphicsQualityCache();
        auto cell = YBLocationPickerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "c");
        EXPECT_EQ(cell->_selectedBackgroundBlendMode(), quality >= 1 ? 3 : 0) << quality;
    }
}

TEST_F(YBCityPickerTests, TheWeatherDescriptionOfALocation)
{
    KQIntlTesting::setSystemTimeZoneName("UTC");
    auto location = KQLocation::initWithCoordinate({51.5, -0.12}, 0, 65.4, 3,
                                                   KQDate::dateWithTimeIntervalSince1970(1735689600));  // 2025-01-01
    std::string text = YBWeatherDescription(*location);
    EXPECT_TRUE(text.starts_with("+51.50000000,-0.12000000 +/-65m @ 1/1/25, 12:00:00")) << text;
}
