/*
 * Exercises the favourites widget, mostly inside an in-process widget host, and checks its empty
 * state, display modes, cell cap, preferred size and refresh results. Favourites are saved before
 * the controller is made, so the widget loads with them already in the store. A fixed row height
 * then makes the content height a simple product of rows and height. Store changes and batch
 * updates finish only once the run loop has gone idle, so several checks depend on which side of
 * runUntilIdle they stand.
 */
#include <gtest/gtest.h>

#include "phone-extensions/StarredWidget/KJFavoritesTodayViewController.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

// The prefix changes the names but not the numbers: entries(2) gives f0 and f1 with 5550 and 5551,
// and entries(6, "g") starts with the same two numbers under g0 and g1. A different prefix is
// therefore enough to make a changed list.
std::vector<PCFavoritesEntryRef> entries(size_t count, const std::string& prefix = "f") {
    std::vector<PCFavoritesEntryRef> out;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i), number = "555" + std::to_string(i);
        out.push_back(PCFavoritesEntry::initWithNameProperty(
            name, {name, PCContactPhoneNumbersKey, "lv-" + number, number, "mobile"}, PCActionTypeAudioCall,
            "com.orvane.callwright"));
    }
    return out;
}

class StarredWidgetTest : public KQTestEnvironment {
protected:
    // Saves before init() so that the new widget finds the entries. With zero nothing is written
    // and the store stays as it was. Each call replaces `widget`, so a test that loops must use
    // the host returned last.
    std::unique_ptr<UXWidgetHost> hostWith(size_t favorites) {
        if (favorites) { EXPECT_TRUE(PCFavoritesSaveEntries(entries(favorites))); }
        widget = KJFavoritesTodayViewController::init();
        std::string error;
        auto host = UXWidgetHost::withController(widget, 320, &error);
        EXPECT_TRUE(host) << error;
        return host;
    }
    // Rows of `itemHeight`, stacked without gaps.
    void setItemHeight(double itemHeight) {
        // Rows as wide as the view, as the controller makes them: one to a line.
        widget->collectionViewLayout()->itemSize = {widget->collectionView()->bounds().width(), itemHeight};
        // Discards the layout made with the earlier item size, so that the next content size is
        // computed from the new one.
        widget->collectionViewLayout()->invalidateLayout();
    }
    std::shared_ptr<KJFavoritesTodayViewController> widget;
};

TEST_F(StarredWidgetTest, WithoutFavoritesTheFrameworksEmptyTextShowsInPlaceOfTheCells) {
    auto host = hostWith(0);
    host->layout();
    auto unavailable = widget->contentUnavailableView();
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->superview(), widget->view());
    EXPECT_FALSE(unavailable->isHidden()) << "set before the base showed its empty list";
    EXPECT_TRUE(widget->collectionView()->isHidden());
    auto label = std::dynamic_pointer_cast<UXLabel>(unavailable->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "No Favorites");
}

TEST_F(StarredWidgetTest, TheLargestModeAndTheCellCountFollowTheFavorites) {
    struct Case {
        size_t favorites;
        UXWidgetDisplayMode largest;
        int64_t cells;
    };
    // Four and five stand on either side of kCompactEntryLimit, so only the fifth favourite brings
    // the expanded mode. Twelve shows the cap: min(12, kMaximumCellCount) leaves eight cells.
    for (const Case& c : {Case{1, UXWidgetDisplayMode::Compact, 1}, Case{4, UXWidgetDisplayMode::Compact, 4},
                          Case{5, UXWidgetDisplayMode::Expanded, 5}, Case{12, UXWidgetDisplayMode::Expanded, 8}}) {
        auto host = hostWith(c.favorites);
        EXPECT_EQ(host->context()->widgetLargestAvailableDisplayMode(), c.largest) << c.favorites;
        EXPECT_EQ(widget->collectionViewNumberOfItemsInSection(*widget->collectionView(), 0), c.cells) << c.favorites;
        // The host answers whether it granted the mode, so with one or four favourites the request
        // for the expanded mode must be refused.
        EXPECT_EQ(host->setDisplayMode(UXWidgetDisplayMode::Expanded), c.largest == UXWidgetDisplayMode::Expanded);
    }
}

TEST_F(StarredWidgetTest, ThePreferredSizeIsTheContentWidthAndTheSmallerHeight) {
    struct Case {
        double contentHeight;
        GRSize maximum;
        double expectedHeight;
    };
    auto host = hostWith(1);
    host->layout();
    // A maximum of {320, 110} cuts 220 to 110 and leaves 80 alone. {0, 0} as a whole means no cap,
    // so 220 stays. {320, 0} is not the zero size, so its height counts and the result is min(220,
    // 0) = 0.
    for (const Case& c : {Case{220, {320, 110}, 110}, Case{80, {320, 110}, 80}, Case{220, {0, 0}, 220},
                          Case{220, {320, 0}, 0}}) {
        setItemHeight(c.contentHeight);
        widget->widgetActiveDisplayModeDidChangeWithMaximumSize(UXWidgetDisplayMode::Compact, c.maximum);
        const GRSize content = widget->collectionViewLayout()->collectionViewContentSize();
        EXPECT_EQ(content.height, c.contentHeight);
        EXPECT_EQ(widget->preferredContentSize().width, content.width);
        EXPECT_EQ(widget->preferredContentSize().height, c.expectedHeight) << c.contentHeight;
    }
}

TEST_F(StarredWidgetTest, ARefreshReportsNoDataWithoutChangeAndResizesBeforeReportingNewData) {
    auto host = hostWith(2);
    host->layout();
    // Two rows of 40 give 80, which is under the compact maximum of 110, so the height checked
    // below is the content's own and not the cap.
    setItemHeight(40);
    host->setDisplayMode(UXWidgetDisplayMode::Compact, 110);
    ASSERT_EQ(widget->preferredContentSize().height, 80);

    host->update();
    runUntilIdle();
    EXPECT_EQ(host->results(), std::vector{UXWidgetUpdateResult::NoData});
    EXPECT_EQ(widget->preferredContentSize().height, 80) << "an unchanged refresh keeps the size";

    ASSERT_TRUE(PCFavoritesSaveEntries(entries(6, "g")));
    runUntilIdle();
    setItemHeight(200);
    // Stores the preferred height at the moment of the report, or -1 for any result but new data.
    // One value of 110 thus proves the result, the single call and that the resize came first: six
    // rows of 200 make 1200, capped at 110.
    std::vector<double> heightsWhenReported;
    widget->widgetPerformUpdateWithCompletionHandler(
        [&](UXWidgetUpdateResult result) { heightsWhenReported.push_back(result == UXWidgetUpdateResult::NewData
                                                                             ? widget->preferredContentSize().height
                                                                             : -1); });
    EXPECT_TRUE(heightsWhenReported.empty()) << "new data waits for the batch update";
    runUntilIdle();
    EXPECT_EQ(heightsWhenReported, std::vector<double>{110}) << "sized to the compact maximum, then reported";
    EXPECT_EQ(host->context()->widgetLargestAvailableDisplayMode(), UXWidgetDisplayMode::Expanded);
}

TEST_F(StarredWidgetTest, AWidgetReleasedBeforeTheBatchEndsOnlyReports) {
    auto made = KJFavoritesTodayViewController::init();
    made->setExtensionContext(UXWidgetExtensionContext::initWithWidth(320));
    made->loadViewIfNeeded();
    ASSERT_TRUE(PCFavoritesSaveEntries(entries(3)));
    runUntilIdle();
    std::vector<UXWidgetUpdateResult> results;
    made->widgetPerformUpdateWithCompletionHandler([&](UXWidgetUpdateResult r) { results.push_back(r); });
    // No host is involved and the fixture's `widget` is not set, so `made` is the only owner the
    // test holds. Dropping it while the batch update is pending shows that the update does not
    // keep the controller alive for good and that the completion is still called.
    std::weak_ptr<KJFavoritesTodayViewController> gone = made;
    made.reset();
    runUntilIdle();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(results, std::vector{UXWidgetUpdateResult::NewData});
}

}  // namespace
