// The health app run headless as a real process: the shipped sessions on
// roots seeded with the shipped fixture, a device's telephony and the
// first-run completion.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/healthinterface/XJActivityChartColors.h"
#include "platform/kits/healthinterface/XJHeartRateQueryUtility.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/charts/XJSleepCharts.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"
#include "platform/ui/UXGraphics.h"

namespace {

const std::string kSessions = KQ_TEST_RIVORA_SESSIONS;

class RivoraIntegrationTests : public KQSessionProcessTest {
protected:
    void seed(bool telephony, bool firstRunDone, const std::string& fixture = "health.json") {
        std::filesystem::create_directories(root() + "/fixtures");
        write(root() + "/fixtures/health.json", read(kSessions + "/fixtures/" + fixture).value_or(""));
        if (telephony) {
            std::filesystem::create_directories(root() + "/etc");
            write(root() + "/etc/device.plist",
                  R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Capabilities</key>)"
                  R"(<array><string>telephony</string></array></dict></plist>)");
        }
        if (firstRunDone) {
            std::filesystem::create_directories(root() + "/var/owner/Library/Preferences");
            write(root() + "/var/owner/Library/Preferences/Rivora.plist",
                  R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                  R"(<key>XJInternalSettingsCompletePathmate</key><true/></dict></plist>)");
        }
    }
    int play(const std::string& script, std::vector<std::string> extra = {}) {
        return KQSessionProcessTest::play(KQ_TEST_RIVORA_PATH, script, std::move(extra));
    }
    int playShipped(const std::string& name, std::vector<std::string> extra = {}) {
        const std::string script = read(kSessions + "/" + name).value_or("");
        EXPECT_FALSE(script.empty()) << name;
        return play(script, std::move(extra));
    }
    // Pixels near one of the colours inside the frame of the listing's first view of the class (a graph
    // view unless named); -1 when either is missing.
    int colourPixels(const std::string& picture, const std::string& listing, const std::vector<UXColorRef>& colours,
                     const std::string& view = "XJGraphView") const {
        return pixelsWhere(
            picture, listing,
            [&](const uint8_t* p) {
                return std::any_of(colours.begin(), colours.end(), [&](const UXColorRef& c) {
                    return std::abs(p[2] - c->red() * 255) < 30 && std::abs(p[1] - c->green() * 255) < 30 && std::abs(p[0] - c->blue() * 255) < 30;
                });
            },
            view);
    }
    // Pixels of a line stroked in `colour` over the chart's white, at half its strength or more: a thin line
    // that falls between two pixel rows paints both of them lighter than its colour.
    int strokePixels(const std::string& picture, const std::string& listing, const UXColorRef& colour) const {
        const double c[3] = {colour->blue() * 255, colour->green() * 255, colour->red() * 255};
        return pixelsWhere(picture, listing, [&](const uint8_t* p) {
            // How far from white toward the colour the pixel lies, read on the channel the colour darkens most.
            const int deepest = int(std::min_element(c, c + 3) - c);
            if (255 - c[deepest] < 60) return false;
            const double strength = (255 - p[deepest]) / (255 - c[deepest]);
            if (strength < 0.5 || strength > 1.2) return false;
            for (int i = 0; i < 3; ++i)
                if (std::abs(p[i] - (255 - strength * (255 - c[i]))) > 30) return false;
            return true;
        });
    }
    // Pixels of any strong colour (not white, grey or black) there: whatever series a chart paints.
    int colouredPixels(const std::string& picture, const std::string& listing, const std::string& view = "XJGraphView") const {
        return pixelsWhere(
            picture, listing, [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80; }, view);
    }
    // The frame of the listing's first view of the class and the picture; none when either is missing.
    std::optional<std::pair<GRRect, UXImageRef>> viewInPicture(const std::string& picture, const std::string& listing,
                                                                const std::string& view) const {
        std::smatch found;
        const std::regex frame(view + R"( frame=\(([-\d.]+), ([-\d.]+), ([-\d.]+), ([-\d.]+)\))");
        if (!std::regex_search(listing, found, frame)) return std::nullopt;
        const auto data = read(picture);
        if (!data) return std::nullopt;
        auto image = UXImage::imageWithDataScale(std::vector<uint8_t>(data->begin(), data->end()), 1);
        if (!image || !image->bitmap()) return std::nullopt;
        return std::pair{GRRect{std::stod(found[1]), std::stod(found[2]), std::stod(found[3]), std::stod(found[4])}, image};
    }
    int pixelsWhere(const std::string& picture, const std::string& listing, const std::function<bool(const uint8_t*)>& counts,
                    const std::string& view = "XJGraphView") const {
        const auto shown = viewInPicture(picture, listing, view);
        if (!shown) return -1;
        const auto& [frame, image] = *shown;
        const auto& bitmap = *image->bitmap();
        int count = 0;
        for (int y = std::max(0, int(frame.minY())); y < int(frame.maxY()) && y < int(bitmap.height); ++y)
            for (int x = std::max(0, int(frame.minX())); x < int(frame.maxX()) && x < int(bitmap.width); ++x)
                if (counts(bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4)) ++count;
        return count;
    }
    // Pixels that stand out from their region's most common colour (KQInkPixels), in a part of the
    // listing's first graph view: its x axis's band along its bottom, or its label column (the
    // trailing `columnWidth` points above that band); -1 when the view or the picture is missing.
    enum class GraphPart { XAxis, LabelColumn };
    int graphInk(const std::string& picture, const std::string& listing, GraphPart part, double columnWidth = 28) const {
        const auto shown = viewInPicture(picture, listing, "XJGraphView");
        if (!shown) return -1;
        const auto& [frame, image] = *shown;
        const double band = XJGraphView::kXAxisHeight;
        return part == GraphPart::XAxis ? KQInkPixels(*image->bitmap(), {frame.minX(), frame.maxY() - band, frame.width(), band})
                                        : KQInkPixels(*image->bitmap(), {frame.maxX() - columnWidth, frame.minY(), columnWidth, frame.height() - band});
    }
    std::string report() const { return read(reportPath()).value_or(""); }
    // The report file cut at each "# report " line.
    std::vector<std::string> eachReport() const {
        std::vector<std::string> reports;
        const std::string text = report();
        for (size_t at = text.find("# report "); at != std::string::npos;) {
            const size_t next = text.find("# report ", at + 1);
            reports.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            at = next;
        }
        return reports;
    }
    struct PageShows {
        const char* name;
        std::vector<const char*> shows;
    };
    // Each report shows every text its entry lists.
    static void expectPagesShow(const std::vector<std::string>& pages, const std::vector<PageShows>& expected) {
        ASSERT_GE(pages.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            for (const char* shows : expected[i].shows)
                EXPECT_NE(pages[i].find(shows), std::string::npos) << expected[i].name << ": " << shows << "\n" << pages[i];
    }
    // Where `text` is found from `from` on; npos when not.
    size_t after(const std::string& text, size_t from) const {
        return from == std::string::npos ? from : report().find(text, from == 0 ? 0 : from + 1);
    }
};

TEST_F(RivoraIntegrationTests, TheTourVisitsEveryTabAndTheProfileThenTheMedicalIDURLAndTheTodayQuickActionSelectTheirTabs) {
    seed(true, true);
    ASSERT_EQ(playShipped("tour.json"), 0) << errors();
    const std::string text = report();
    EXPECT_EQ(text.find("Welcome to Rivora"), std::string::npos) << "a completed first run is not shown again";
    size_t at = after("tab items=Today*,Health Data,Sources,Medical ID", 0);
    for (const char* tabs : {"tab items=Today,Health Data*,Sources,Medical ID", "tab items=Today,Health Data,Sources*,Medical ID",
                             "tab items=Today,Health Data,Sources,Medical ID*", "QVProfileTableViewCell",
                             // the URL from the profile over Today, then the quick action from Medical ID
                             "tab items=Today,Health Data,Sources,Medical ID*", "tab items=Today*,Health Data,Sources,Medical ID"}) {
        at = after(tabs, at);
        EXPECT_NE(at, std::string::npos) << tabs << "\n" << text;
    }
}

TEST_F(RivoraIntegrationTests, AFreshRootWithoutTelephonyShowsTheFirstRunOverThreeTabsAndRefusesOutsideEntry) {
    seed(false, false);
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1}, {"step": "tab", "title": "Sources"},
        {"step": "openURL", "url": "rivorahealth:MedicalID"}, {"step": "quickAction", "type": "com.orvane.Rivora.opentoday"},
        {"step": "report"}])"),
              0)
        << errors();
    const std::string text = report();
    EXPECT_NE(text.find("Welcome to Rivora"), std::string::npos) << text;
    // The quick action does not move the tab bar while the first run is due (the URL names a tab this device lacks).
    EXPECT_NE(text.find("tab items=Today,Health Data,Sources*\n"), std::string::npos) << text;
}

TEST_F(RivoraIntegrationTests, TheFirstRunWalksItsPagesThroughTheirButtonsOnceAndIsNotShownAgain) {
    seed(true, false);
    // The organ donation registry takes sign-ups on this root.
    write(root() + "/fixtures/organ-donation.json", read(kSessions + "/fixtures/organ-donation.json").value_or(""));
    ASSERT_EQ(playShipped("first-run.json"), 0) << errors();
    const std::string text = report();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 9u) << text;
    struct Page {
        const char* shows;
        const char* name;
    };
    const Page pages[] = {{"text=\"Next\"", "welcome"},
                          {"QVPosterImageView", "welcome with its video"},
                          {"UXTableView", "user info"},
                          // Dragged to its end, the page shows its continue button whole above the screen's bottom.
                          {"QVPathmateFlowContinueFooterView frame=(0, 583, 375, 84)", "user info scrolled"},
                          {"text=\"Create Medical ID\"", "Medical ID"},
                          {"text=\"Sign Up\"", "organ donation"},
                          {"text=\"Get Started\"", "get started"}};
    for (size_t i = 0; i < std::size(pages); ++i) EXPECT_NE(reports[i].find(pages[i].shows), std::string::npos) << pages[i].name << "\n" << reports[i];
    // The video's address cannot be fetched from the test root: the poster stays, nothing plays and it can be tried again.
    // The player's play button (its glyph, no text) is the first button after the poster, shown in the poster's middle.
    for (size_t i : {0, 1}) {
        const size_t poster = reports[i].find("QVPosterImageView");
        const size_t button = reports[i].find("UXButton frame=(157.5, 354, 60, 60) alpha=1 hidden=0", poster);
        EXPECT_NE(poster, std::string::npos) << reports[i];
        EXPECT_NE(button, std::string::npos) << reports[i];
    }
    EXPECT_NE(errors().find("Fetched URL for"), std::string::npos) << "the play button asked for the address";
    // The shipped poster stands for the film under the player's Play, and after Play the player says what became of it.
    EXPECT_NE(reports[1].find("QVPosterImageView frame=(43.5, 303, 288, 162) alpha=1 hidden=0"), std::string::npos) << reports[1];
    EXPECT_EQ(reports[0].find("text=\"The video is not available right now.\""), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("text=\"The video is not available right now.\""), std::string::npos) << "Play shows the player's state\n"
                                                                                                    << reports[1];
    EXPECT_EQ(reports[2].find("Welcome to Rivora"), std::string::npos) << reports[2];
    EXPECT_EQ(reports[4].find("text=\"Sign Up\""), std::string::npos) << "organ donation follows the Medical ID page\n" << reports[4];
    EXPECT_EQ(reports[7].find("Welcome to Rivora"), std::string::npos) << "the flow is gone\n" << reports[7];
    EXPECT_NE(reports[7].find("tab items=Today*,Health Data,Sources,Medical ID"), std::string::npos) << reports[7];
    // The flow ends on the data-collection request, which the example answers before its last picture.
    EXPECT_NE(reports[8].find("tab items=Today*,Health Data,Sources,Medical ID"), std::string::npos) << reports[8];

    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1}, {"step": "report"}])"), 0) << errors();
    EXPECT_EQ(report().find("Welcome to Rivora"), std::string::npos) << report();
}

TEST_F(RivoraIntegrationTests, TheCategorySessionRestoresTheActivityPageOpensATypeWithoutDataAndComesBack) {
    seed(true, true);
    // The session waits for the category page and then for the type's page, so it ends well only when both open.
    ASSERT_EQ(playShipped("category-page.json"), 0) << errors();
    const std::string text = report();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 3u) << text;
    // The video leads an unwatched category; the fixture's steps are today's, the other types have none.
    for (const char* shows : {"QVZeroruZataCategoryVideoTableViewCell", "text=\"Today\"", "text=\"Steps\"", "text=\"No Recorded Data\"",
                              "text=\"Active Energy\""})
        EXPECT_NE(reports[0].find(shows), std::string::npos) << shows << "\n" << reports[0];
    EXPECT_EQ(reports[1].find("QVZeroruZataCategoryVideoTableViewCell"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("text=\"No Recorded Data\""), std::string::npos) << reports[2];
}

TEST_F(RivoraIntegrationTests, TheDisplayTypeSessionPicksAUnitThatTheTypesPageThenShowsAndListsTheStepsWriter) {
    seed(true, true);
    // The session waits for each page it opens, so it ends well only when every one of them opens.
    ASSERT_EQ(playShipped("display-type-page.json"), 0) << errors();
    const std::string text = report();
    // The row and bar listings made just before each report, without the previous report's tree.
    std::vector<std::string> pages;
    for (size_t at = 0, next; (next = text.find("# report ", at)) != std::string::npos; at = next + 1) {
        const size_t rows = text.rfind("table rows", next);
        pages.push_back(rows == std::string::npos || rows < at ? std::string() : text.substr(rows, next - rows));
    }
    ASSERT_EQ(pages.size(), 5u) << text;
    struct Page {
        const char* name;
        std::vector<const char*> shows;
    };
    const Page expected[] = {
        {"cycling distance", {"top=QVDisplayTypeDetailViewController title=\"Cycling Distance\" items=system 4", "row 0 \"Add to Favorites\"",
                              "row 1 \"Show All Data\"", "row 2 \"Data Sources & Access\"", "row 3 \"Unit | miles\""}},
        {"unit page", {"top=QVUnitPreferenceViewController title=\"Unit\" items=\n", "row 0 \"km\"", "row 1 \"mi\""}},
        {"after the pick", {"row 3 \"Unit | kilometres\""}},
        {"steps", {"row 2 \"Data Sources & Access\""}},
        {"sources", {"top=QVDisplayTypeDataSourcesTableViewController", "items=system 2", "header=\"ALLOW THESE APPS TO READ DATA\"\n    row 0 \"None\"",
                     "header=\"DATA SOURCES\"\n    row 0 \"Trail Log\""}},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        for (const char* shows : expected[i].shows) EXPECT_NE(pages[i].find(shows), std::string::npos) << expected[i].name << ": " << shows << "\n" << pages[i];
    // A count has no unit name, so the steps page has no unit row.
    EXPECT_EQ(pages[3].find("\"Unit |"), std::string::npos) << pages[3];
}

TEST_F(RivoraIntegrationTests, TheViewDemoArgumentStartsTheDemoShellInsteadOfTheApp) {
    seed(true, true);
    // The session waits for the current-value demo after tapping its row, so it ends well only when the demo opens.
    ASSERT_EQ(playShipped("view-demo.json", {"-QVViewDemo"}), 0) << errors();
    const std::string text = report();
    EXPECT_NE(text.find("# report 2"), std::string::npos) << text;
    EXPECT_NE(text.find("UXTableView"), std::string::npos) << text;
    EXPECT_EQ(text.find("tab items="), std::string::npos) << text;
}

TEST_F(RivoraIntegrationTests, TheRecordsURLOpensTheHealthRecordsPageWithItsIntroductionCardWhenNoAccountExists) {
    seed(true, true);
    ASSERT_EQ(playShipped("records.json"), 0) << errors();
    const std::string text = report();
    EXPECT_NE(text.find("navigation top=QVMedicalRecordCategoryViewController title=\"Health Records\""), std::string::npos) << text;
    // One section: the introduction card alone.
    EXPECT_NE(text.find("table rows sections=1\n  section 0 header=\"\"\n    row 0 \"Health Records on Your Telvar"), std::string::npos) << text;
    EXPECT_NE(text.find("tab items=Today,Health Data*,Sources,Medical ID"), std::string::npos) << text;
}

TEST_F(RivoraIntegrationTests, TheRecordsPageOpensTheAllRecordsTimelineAndAnAccountsTimelineWithItsReconnectRow) {
    seed(true, true);
    write(root() + "/fixtures/health-records.json", read(kSessions + "/fixtures/health-records.json").value_or(""));
    // The session waits for each timeline, so it ends well only when the taps open them.
    ASSERT_EQ(playShipped("records-timeline.json"), 0) << errors();
    const std::vector<std::string> pages = eachReport();
    ASSERT_EQ(pages.size(), 3u) << report();
    expectPagesShow(pages, {
        {"records", {"row 0 \"All Records | 4\"", "row 2 \"Conditions | 2\"",
                     "row 0 \"Lakeside Hospital | This account could not be updated.\"\n    row 1 \"North Clinic | Springfield\""}},
        // Newest first, one group per day and account.
        {"all records", {"top=QVMedicalRecordTimelineViewController title=\"All Records\"",
                         "section 0 header=\"Dec 3, 2023 | North Clinic\"", "row 1 \"Asthma | Onset\"",
                         "section 2 header=\"Jun 14, 2023 | Lakeside Hospital\""}},
        {"account", {"top=QVMedicalRecordTimelineViewController title=\"Lakeside Hospital\"",
                     "row 0 \"Lakeside Hospital | This account could not be updated.\"\n    row 1 \"Reconnect\"",
                     "row 1 \"Sprained ankle | Onset\""}},
    });
    // The account page holds only its own account's records.
    EXPECT_EQ(pages[2].find("Asthma"), std::string::npos) << pages[2];
}

TEST_F(RivoraIntegrationTests, AProviderFoundFromTheRecordsPageConnectsThroughItsBrowserLoginAndTheNewAccountShowsThere) {
    seed(true, true);
    write(root() + "/fixtures/health-records.json", read(kSessions + "/fixtures/connect-provider.json").value_or(""));
    // The session waits for each page of the road, so it ends well only when each one opens.
    ASSERT_EQ(playShipped("connect-provider.json"), 0) << errors();
    const std::vector<std::string> pages = eachReport();
    ASSERT_EQ(pages.size(), 5u) << report();
    expectPagesShow(pages, {
        {"search", {"section 0 header=\"Suggestions\"\n    row 0 \"Cedar Clinic | Riverton\"\n    row 1 \"Cedar Hills Hospital | Lakeview\""}},
        {"details", {"section 1 header=\"Connect to Account\"\n    row 0 \"Cedar Clinic Patient Portal | Riverton\""}},
        // The records page under the flow already lists the new account.
        {"education", {"navigation top=QVClinicalAccountEducationViewController", "text=\"Account Connected\"",
                       "row 0 \"Cedar Clinic | Riverton\"\n    row 1 \"North Clinic | Springfield\"\n    row 2 \"Add Account\""}},
        {"opt-in", {"text=\"Don’t Share\""}},
        {"records", {"row 0 \"Cedar Clinic | Riverton\"\n    row 1 \"North Clinic | Springfield\"\n    row 2 \"Add Account\""}},
    });
    // The replayed redirect meets the store's state check and changes nothing.
    EXPECT_EQ(pages[4].find("QVClinicalAccountEducationViewController"), std::string::npos) << pages[4];
    EXPECT_NE(errors().find("Unable to complete login session: No open login session has this state"), std::string::npos) << errors();
}

TEST_F(RivoraIntegrationTests, TheHeartRoomSessionSelectsEveryContextAndOpensAWorkoutsHeartRateChart) {
    seed(true, true, "heart-room.json");
    const std::string png = root() + "/heart-room.png";
    ASSERT_EQ(playShipped("heart-room.json", {"--png", png}), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    // The room, its seven tiles tapped in turn, the week scope, its workout tile, the workouts' list and a workout's chart.
    ASSERT_EQ(reports.size(), 12u) << report();
    EXPECT_NE(reports[0].find("XJDisplayTypeContextView"), std::string::npos) << "the chart row shows\n" << reports[0];
    EXPECT_NE(reports[11].find("XJViewTableViewCell"), std::string::npos) << "the session chart's row\n" << reports[11];
    // A tile is shaded, and the strip scrolls to the last tiles as they are tapped (which tile: the strip's own tests).
    const auto shade = UXColor::colorWithRedGreenBlueAlpha(0.82, 0.82, 0.85, 1);
    EXPECT_GT(colourPixels(root() + "/heart-room-reference-line.png", reports[1], {shade}, "XJDisplayTypeContextView"), 1000)
        << "a shaded tile";
    EXPECT_NE(reports[0].find("XJDisplayTypeContextView frame=(0, 454, 375, 88) alpha=1 hidden=0 kind=scroll clips=1 offset=(0, 0)"),
              std::string::npos) << reports[0];
    EXPECT_EQ(reports[6].find("XJDisplayTypeContextView frame=(0, 454, 375, 88) alpha=1 hidden=0 kind=scroll clips=1 offset=(0, 0)"),
              std::string::npos) << "the low heart-rate tile, at the row's end, scrolled into sight\n" << reports[6];
    // The week's segment moves the chart to the week.
    EXPECT_NE(reports[8].find("text=\"Dec 31, 2023\u2009\u2013\u2009Jan 6, 2024\""), std::string::npos) << reports[8];
    // The session list's rows are listed just before its report, so they close the previous report's text.
    const std::string& list = reports[9];
    // The row shows the workout's heart-rate range, not the no-value text it starts with, so its range query came
    // back and the row was reloaded.
    EXPECT_NE(list.find("table rows sections=1\n  section 0 header=\"Workouts\"\n    row 0 \"Running | 92–151 BPM"),
              std::string::npos)
        << list;
    EXPECT_EQ(list.find("    row 1 "), std::string::npos) << "one workout in the fixture\n" << list;
    EXPECT_TRUE(std::filesystem::exists(png));
    // Each overlay paints in its context's colour: the fixture's single resting value runs flat to the day's end.
    EXPECT_GT(colourPixels(root() + "/heart-room-distribution.png", reports[5], {XJMetricColorsForHeartRateContext(5)->gradientDarkColor()}), 10);
    EXPECT_GT(colourPixels(root() + "/heart-room-reference-line.png", reports[1], {XJMetricColorsForHeartRateContext(1)->gradientDarkColor()}), 10);
    EXPECT_GT(colouredPixels(root() + "/heart-room-session-chart.png", reports[11]), 200);
}

TEST_F(RivoraIntegrationTests, TheChartExperimentsSessionOpensTheInternalScreenWithItsChartRow) {
    seed(true, true, "chart-experiments.json");
    // The final picture under its own name, so it leaves the screen's picture step alone.
    const std::string png = root() + "/chart-experiments-end.png";
    ASSERT_EQ(playShipped("chart-experiments.json", {"--png", png}), 0) << errors();
    const std::string text = report();
    EXPECT_NE(text.find("XJViewTableViewCell"), std::string::npos) << "the body-mass chart's row\n" << text;
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_TRUE(std::filesystem::exists(root() + "/chart-experiments.png")) << "the picture step";
    const auto reports = eachReport();
    ASSERT_EQ(reports.size(), 7u) << text;
    EXPECT_GT(colouredPixels(root() + "/chart-experiments.png", reports[0]), 50) << "the fixture's weights in the body-mass row\n" << reports[0];
    EXPECT_GT(colouredPixels(root() + "/stacked-series.png", reports[1]), 100) << "the stacked sine series\n" << reports[1];
    EXPECT_GT(colouredPixels(root() + "/tachogram.png", reports[2]), 50) << "the tachogram's graph and picture\n" << reports[2];
    // The sample colours the experiments screen gives each chart; the bars are stroked at alpha 0.8 over white.
    const auto blue = UXColor::systemBlueColor();
    const struct {
        const char* picture;
        size_t report;
        UXColorRef colour;
    } series[] = {
        {"doctor-appointments.png", 3, UXColor::systemGreenColor()},
        {"medication-dosage.png", 4, UXColor::systemOrangeColor()},
        {"scalar-bar-chart.png", 5,
         UXColor::colorWithRedGreenBlueAlpha(0.8 * blue->red() + 0.2, 0.8 * blue->green() + 0.2, 0.8 * blue->blue() + 0.2, 1)},
        {"goal-lines.png", 6, UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1)},
        {"goal-lines.png", 6, UXColor::redColor()},
    };
    for (const auto& s : series)
        EXPECT_GT(strokePixels(root() + "/" + s.picture, reports[s.report], s.colour), 30) << s.picture << "\n" << reports[s.report];
    // Each chart writes its x axis (dates, or numbers for the scalar ones) under its plot and, but for the
    // appointments that have no value axis, its values beside it.
    const struct {
        const char* picture;
        size_t report;
        bool values;
    } axes[] = {{"chart-experiments.png", 0, true}, {"stacked-series.png", 1, true},  {"tachogram.png", 2, true},
                {"doctor-appointments.png", 3, false}, {"medication-dosage.png", 4, true}, {"scalar-bar-chart.png", 5, true},
                {"goal-lines.png", 6, true}};
    for (const auto& a : axes) {
        EXPECT_GT(graphInk(root() + "/" + a.picture, reports[a.report], GraphPart::XAxis), 40) << a.picture << ": the x axis's labels";
        if (a.values) {
            EXPECT_GT(graphInk(root() + "/" + a.picture, reports[a.report], GraphPart::LabelColumn), 40) << a.picture << ": the values";
        }
    }
}

}  // namespace

TEST_F(RivoraIntegrationTests, TheDataTabSearchesTypesOpensThemAndRestoresTheHeartPage) {
    seed(true, true);
    // The session waits for the tab root, the type's page and the heart page, so it ends well only when each opens.
    ASSERT_EQ(playShipped("data-tab.json"), 0) << errors();
    const std::string text = report();
    // The row and bar listings made just before each report (after the previous report's tree).
    std::vector<std::string> listings;
    for (size_t at = 0, next; (next = text.find("# report ", at)) != std::string::npos; at = next + 1) {
        const size_t tail = text.rfind("\ntab items=", next);
        listings.push_back(tail == std::string::npos || tail < at ? text.substr(at, next - at) : text.substr(tail, next - tail));
    }
    ASSERT_EQ(listings.size(), 6u) << text;
    struct Page {
        const char* name;
        std::vector<const char*> shows;
    };
    const Page expected[] = {
        {"tab root", {"table rows sections=3", "section 2 header=\"\"\n    row 0 \"Watch Video\""}},
        // Weight matches only by its keyword and comes after both names that hold the words.
        {"search", {"table rows sections=1", "row 0 \"Body Mass Index\"\n    row 1 \"Lean Body Mass\"\n    row 2 \"Weight\"\n"}},
        {"type", {"top=QVDisplayTypeDetailViewController title=\"Weight\""}},
        {"search ended", {"table rows sections=3"}},
        // The app's string tables are not installed in the test root, so keys show.
        {"workouts", {"section 2 header=\"Workout Routes\"\n    row 0 \"Show All Data\"\n    row 1 \"Data Sources & Access\""}},
        {"heart", {"top=QVHeartRoomViewController title=\"Heart\""}},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        for (const char* shows : expected[i].shows)
            EXPECT_NE(listings[i].find(shows), std::string::npos) << expected[i].name << ": " << shows << "\n" << listings[i];
    // The grid shows a tile per top-level category, and the restored heart page its types.
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 6u);
    for (const char* tile : {"text=\"Activity\"", "text=\"Body Measurements\"", "text=\"Health Records\""})
        EXPECT_NE(reports[0].find(tile), std::string::npos) << tile;
    EXPECT_NE(reports[5].find("text=\"Heart Rate\""), std::string::npos) << reports[5];
}

TEST_F(RivoraIntegrationTests, ASampleAddedThroughItsFormIsStoredAndShowsInTheTypesList) {
    seed(true, true);
    // The session itself checks the store holds the one new weight once the form has gone.
    ASSERT_EQ(playShipped("add-sample.json"), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 3u) << report();
    EXPECT_NE(report().find("table rows sections=1\n  section 0 header=\"\"\n    row 0 \"Weight\"\n"), std::string::npos) << report();
    // Typing the value is what enables the form's button.
    EXPECT_NE(report().find("navigation top=QVDisplayTypeAddDataViewController title=\"Weight\" items=Cancel | Add\n"), std::string::npos)
        << report();
    EXPECT_NE(report().find("navigation top=QVDataListViewController"), std::string::npos) << report();
    // The time's space before the day half is the narrow no-break one.
    EXPECT_NE(report().find("section 0 header=\"pounds\"\n    row 0 \"154 | Jan 2, 2024, 12:00\u202FAM\"\n"), std::string::npos) << report();
}

TEST_F(RivoraIntegrationTests, TheSleepSessionOpensTheRoomAtWeekWithItsSectionsAndAtDayWithTheDetailOfTheNight) {
    seed(true, true, "sleep-room.json");
    const std::string picture = root() + "/sleep-room.png";
    ASSERT_EQ(playShipped("sleep-room.json", {"--png", picture}), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 2u) << report();
    const std::string text = report();
    // The rows come before the first report: chart; add to favourites, show all data, access; description.
    size_t at = 0;
    for (const char* row : {"table rows sections=3", "row 0 \"Add to Favorites\"", "row 1 \"Show All Data\"", "row 2 \"Data Sources & Access\"",
                            "section 2", "Getting enough sleep helps you stay healthy. Most adults need seven to nine hours a night."}) {
        at = text.find(row, at);
        EXPECT_NE(at, std::string::npos) << row << "\n" << text;
    }
    EXPECT_NE(reports[0].find("text=\"Dec 31, 2023\u2009\u2013\u2009Jan 6, 2024\""), std::string::npos) << "the week of the fixture's nights\n" << reports[0];
    EXPECT_NE(reports[0].find("text=\"7 hr 15 min average asleep\""), std::string::npos)
        << "the header averages the week's nights asleep\n" << reports[0];
    EXPECT_EQ(reports[0].find("QVSleepDetailView"), std::string::npos) << "no detail view at the week scope";
    EXPECT_NE(reports[1].find("QVSleepDetailView"), std::string::npos) << "the day scope shows the detail view\n" << reports[1];
    EXPECT_NE(reports[1].find("text=\"From\""), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("text=\"Jan 2, 2024\""), std::string::npos) << "the day's date in the selector\n" << reports[1];
    EXPECT_EQ(reports[1].find("text=\"No Data\""), std::string::npos) << "the detail shows the night\n" << reports[1];
    EXPECT_NE(reports[1].find("text=\"7 hr 15 min\""), std::string::npos) << reports[1];
    EXPECT_TRUE(std::filesystem::exists(picture));
}


TEST_F(RivoraIntegrationTests, TheRouteSessionDrawsTheStoredRouteWithItsMarksAboveTheRoutesTimes) {
    seed(true, true, "workout-route.json");
    const std::string png = root() + "/workout-route.png";
    ASSERT_EQ(playShipped("workout-route.json"), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 3u) << report();
    EXPECT_NE(reports[1].find("section 0 header=\"\"\n    row 0 \"\"\n  section 1 header=\"\"\n    row 0 \"Start | Jan 2, 2024, 3:00\u202fPM\"\n    row 1 \"End | "),
              std::string::npos)
        << "the map's row, then the times\n" << reports[1];
    EXPECT_GT(colourPixels(png, reports[2], {XJRouteMapPathColor()}, "XJRouteMapView"), 500) << "the path\n" << reports[2];
    EXPECT_GT(colourPixels(png, reports[2], {XJRouteMapStartColor()}, "XJRouteMapView"), 30) << "the start mark";
    EXPECT_GT(colourPixels(png, reports[2], {XJRouteMapEndColor()}, "XJRouteMapView"), 30) << "the end mark, away from the start";
}

TEST_F(RivoraIntegrationTests, AFingerDraggedAcrossTheStepsBarsSelectsTheirDaysAndTheAnnotationTotalsThemInWords) {
    seed(true, true, "chart-range.json");
    ASSERT_EQ(playShipped("chart-range.json"), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 2u) << report();
    // The month's bars, with their date axis and values, before any touch.
    EXPECT_GT(colouredPixels(root() + "/steps-month.png", reports[0]), 2000) << "the month's bars as the page opens";
    EXPECT_GT(graphInk(root() + "/steps-month.png", reports[0], GraphPart::XAxis), 40) << "the weeks' first days under them";
    EXPECT_GT(graphInk(root() + "/steps-month.png", reports[0], GraphPart::LabelColumn), 40) << "the step counts beside them";
    // The fixture's noon samples from 21 to 28 December: 6,200 + 8,400 + 5,100 + 9,800 + 7,300 + 4,600 + 11,200 + 8,900.
    EXPECT_NE(reports[0].find("text=\"TOTAL 61,500\""), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("text=\"Dec 21\u2009\u2013\u200928, 2023\""), std::string::npos) << "the span's days\n" << reports[0];
    // The month's total under the chart: December's samples only, 1 January's 5,300 belongs to the next month.
    EXPECT_NE(reports[0].find("text=\"TOTAL 86,200\""), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("text=\"Dec 1\u2009\u2013\u200931, 2023\""), std::string::npos) << reports[0];
    EXPECT_GT(colouredPixels(root() + "/steps-range.png", reports[0]), 2000) << "the month's bars under the selection";
    // The band over the selected days, as it shows over the white plot.
    const double a = XJGraphViewSelectedRangeColor()->alpha();
    auto over = [a](double c) { return c * a + (1 - a); };
    const auto band = UXColor::colorWithRedGreenBlueAlpha(over(XJGraphViewSelectedRangeColor()->red()), over(XJGraphViewSelectedRangeColor()->green()),
                                                          over(XJGraphViewSelectedRangeColor()->blue()), 1);
    // (The grid's hairlines blend to much the same grey, so the band is what the drag adds.)
    const int before = colourPixels(root() + "/steps-month.png", reports[0], {band});
    EXPECT_GT(colourPixels(root() + "/steps-range.png", reports[0], {band}), before + 3000) << "the selection's band, not there before the drag";
    EXPECT_EQ(reports[1].find("TOTAL 61,500"), std::string::npos) << "lifting the finger ends the selection\n" << reports[1];
}

TEST_F(RivoraIntegrationTests, TheShowcasesShowThePaletteAReportOfTheStoreAndAFeatureSetupCardUntilDismissed) {
    seed(true, true);
    ASSERT_EQ(playShipped("showcases.json"), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 4u) << report();
    // The palette's swatches in the category's colours.
    EXPECT_GT(colouredPixels(root() + "/palette.png", reports[0], "QVColorPaletteSwatchesView"), 1000) << reports[0];
    expectPagesShow(reports, {{"palette and the report's rows", {"QVColorPaletteSwatchesView", "row 0 \"Report File | Health-Report.pdf\"", "row 1 \"Pages | 1\""}},
                              {"report", {}},
                              {"feature setup", {"text=\"Set Up a Feature\"", "text=\"Set Up\"", "text=\"Dismiss\""}}});
    EXPECT_EQ(reports[3].find("QVFeatureSetupShowcaseBanner"), std::string::npos) << "dismissed\n" << reports[3];
}

TEST_F(RivoraIntegrationTests, TheTypePagesSessionConfirmsAModalUnitAndListsTheReadersOfStepsActivityAndTheDateOfBirth) {
    seed(true, true, "type-pages.json");
    ASSERT_EQ(playShipped("type-pages.json"), 0) << errors();
    // In the order the session shows them: each found after the one before.
    size_t at = 0;
    for (const char* shows : {
             "row 3 \"Unit | degrees Fahrenheit\"",
             // The unit page in a navigation of its own over the type's page, with Cancel and a Done that waits for a pick.
             "navigation top=QVDisplayTypeDetailViewController title=\"Body Temperature\" items=system 4\n"
             "navigation top=QVUnitPreferenceViewController title=\"Body Temperature\" items=system 1 | system 0 (disabled)",
             "RANGE 36.8 \u00b0C",
             "row 3 \"Unit | degrees Celsius\"",
             // The apps that asked to read steps (from the fixture's authorizations), with the sharing footer.
             "header=\"ALLOW THESE APPS TO READ DATA\"\n    row 0 \"Pace Coach\"\n    row 1 \"Trail Log\"\n"
             "  section 0 footer=\"These apps can read your Steps data.\"",
             // The activity summary's sources: none reads or writes it.
             "    row 0 \"None\"\n  section 0 footer=\"These apps can read your Activity data.\"",
             // The Today page's Activity card behind the profile, its figures beside its rings.
             "row 0 \"Activity | Tuesday, January 2 | Move | 320/400 kcal | Exercise | 25/30 min | Stand | 9/12 hr\"",
             "row 0 \"Date of Birth\"",
             "header=\"ALLOW THESE APPS TO READ DATA\"\n    row 0 \"Pace Coach\"\n  section 0 footer=\"These apps can read your Date of Birth data.\"",
         }) {
        at = after(shows, at);
        ASSERT_NE(at, std::string::npos) << shows << "\n" << report();
    }
}

TEST_F(RivoraIntegrationTests, ThePerformanceTestsScrollTheirTablesAndChartAndReportTheirTimings) {
    seed(true, true);
    ASSERT_EQ(playShipped("performance-tests.json"), 0) << errors();
    const std::vector<std::string> reports = eachReport();
    ASSERT_EQ(reports.size(), 3u) << report();
    const std::regex timings(R"(scroll tests=todayScroll steps=12 ms=[\d.]+,activityScroll steps=12 ms=[\d.]+,chartScroll steps=12 ms=[\d.]+\n)");
    EXPECT_TRUE(std::regex_search(reports[2], timings)) << reports[2];
    const std::string log = errors();
    for (const char* test : {"todayScroll", "activityScroll", "chartScroll"})
        EXPECT_NE(log.find(std::string("Scroll test ") + test + ": 12 steps of 30 points in "), std::string::npos) << test << "\n" << log;
}

namespace {

class RivoraActivityChartSessionTests : public RivoraIntegrationTests {
protected:
    // Pixels near a bar fill's bottom colour inside the graph view's frame of the report.
    int barPixels(const std::string& picture, const std::string& listing) const {
        return colourPixels(picture, listing, {xj_activityMoveGoalMetGradientBottomColor(), xj_activityExerciseGoalMetGradientBottomColor(),
                                               xj_activityStandGoalMetGradientBottomColor()});
    }
    static size_t occurrences(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(RivoraActivityChartSessionTests, TheActivityChartAtWeekAndDayPaintsItsBarsAndRingsOnlyOverASeededStore) {
    seed(false, true);
    write(root() + "/fixtures/health.json", read(kSessions + "/fixtures/activity-chart.json").value_or(""));
    ASSERT_EQ(playShipped("activity-chart.json"), 0) << errors();
    auto reports = eachReport();
    ASSERT_EQ(reports.size(), 2u) << report();
    EXPECT_EQ(occurrences(reports[0], "QVSingleRingView"), 0u) << "no rings at the week scale";
    EXPECT_EQ(occurrences(reports[1], "QVSingleRingView"), 3u) << "a ring per stack at the day scale";
    EXPECT_GT(barPixels(root() + "/activity-week.png", reports[0]), 500) << "the bars' fills inside the graph";
    EXPECT_GT(barPixels(root() + "/activity-day.png", reports[1]), 50);

    std::filesystem::remove(root() + "/fixtures/health.json");
    ASSERT_EQ(playShipped("activity-chart.json"), 0) << errors();
    reports = eachReport();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(barPixels(root() + "/activity-week.png", reports[0]), 0) << "an empty store paints no bars";
}

// The sleep room's week is painted in its fills inside the graph, over a seeded store only (at the
// day scale the detail view covers the graph).
TEST_F(RivoraActivityChartSessionTests, TheSleepRoomPaintsItsNightsAtWeekAndDayOnlyOverASeededStore) {
    const std::vector<UXColorRef> nights{xj_sleepGradientTopColor(), xj_sleepAsleepGradientTopColor()};
    seed(true, true, "sleep-room.json");
    ASSERT_EQ(playShipped("sleep-room.json"), 0) << errors();
    auto reports = eachReport();
    ASSERT_EQ(reports.size(), 2u) << report();
    EXPECT_GT(colourPixels(root() + "/sleep-week.png", reports[0], nights), 500) << "a bar per night of the week";
    EXPECT_GT(graphInk(root() + "/sleep-week.png", reports[0], GraphPart::XAxis), 40) << "the weekdays under the nights";
    EXPECT_GT(graphInk(root() + "/sleep-week.png", reports[0], GraphPart::LabelColumn), 40) << "the bedtimes beside them";

    std::filesystem::remove(root() + "/fixtures/health.json");
    ASSERT_EQ(playShipped("sleep-room.json"), 0) << errors();
    reports = eachReport();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(colourPixels(root() + "/sleep-week.png", reports[0], nights), 0) << "an empty store paints no nights";
}

}  // namespace

// Every shipped session that takes pictures, each on the root it is played on: each picture shows
// the labels of the tree reported just before it.
TEST_F(RivoraIntegrationTests, EveryPictureOfTheShippedSessionsShowsTheLabelsOfItsScreen) {
    const struct {
        const char* session;
        const char* fixture;
        bool telephony;
    } sessions[] = {
        {"tour.json", "health.json", true},           {"sleep-room.json", "sleep-room.json", true},
        {"activity-chart.json", "activity-chart.json", false}, {"heart-room.json", "heart-room.json", true},
        {"chart-experiments.json", "chart-experiments.json", true}, {"chart-range.json", "chart-range.json", true},
        {"workout-route.json", "workout-route.json", true},    {"showcases.json", "health.json", true},
    };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.session);
        seed(s.telephony, true, s.fixture);
        const auto played = KQReportBeforeEachPicture(read(kSessions + "/" + s.session).value_or(""));
        ASSERT_EQ(play(played.script), 0) << errors();
        KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    }
}
