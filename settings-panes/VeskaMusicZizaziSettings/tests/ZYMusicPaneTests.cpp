/*
 * Runs the music settings panes against a scripted media library: XNMediaTesting is loaded with
 * playlists, pins, sync settings and progress, a controller is built, and its rows, alerts, cells
 * and the calls recorded by the library are read back. The fixture opens the synced-music page
 * inside a navigation controller, while the legacy pane and the choosers are built directly by
 * their tests. State set before a page opens is what its first load sees; later changes reach it
 * through a notification, a progress update or a reload. Queued work runs in runUntilIdle(), so
 * checks before and after that call describe different moments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/stores/media/XNModelLibraryRequest.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXTestDriver.h"
#include "settings-panes/VeskaMusicZizaziSettings/ZYMusicPane.h"
#include "settings-panes/VeskaMusicZizaziSettings/ZYSyncedMusicController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

// Several expected texts join "Orvane" to "Watch", or a number to its unit, with U+00A0 so that no
// line break falls between them. An ordinary space there would look the same in a failure message
// but compare unequal.
const std::string kNoBreak = "\u00a0";

// A watch and the pane's resources.
class ZYMusicPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        installPane(ZY_TEST_PANE_RESOURCES, "com.orvane.VeskaMusicZizaziSettings");
    }
    // Builds a progress report from the fields a test cares about; the defaults mean no progress
    // and no items. The text is the same for any arguments, which is why the band test can expect
    // "12 songs left" in all its states.
    static ZEKSyncProgressInfo progress(int64_t state, float fraction = 0, int64_t total = 0, int64_t synced = 0,
                                        int64_t needingDownload = 0) {
        ZEKSyncProgressInfo info;
        info.syncState = state;
        info.estimatedSyncProgress = fraction;
        info.numberOfAssetItems = total;
        info.numberOfAssetItemsSynced = synced;
        info.numberOfAssetItemsNeedingDownload = needingDownload;
        info.trackProgressText = "12 songs left";
        return info;
    }
    // The capability has to be set before init(), because init() picks the controller class from
    // it and the cast relies on the synced one coming back. The idle run lets the first load
    // finish, so a test must fill the library before calling this and can read rows straight
    // after.
    std::shared_ptr<ZYZizaziSyncedMusicController> openSynced() {
        registry->setCapabilities(watch, {ZYSyncedMusicCapability});
        auto page = kq::as<ZYZizaziSyncedMusicController>(ZYZizaziSettingsController::init());
        navigation = UXNavigationController::initWithRootViewController(page);
        page->loadViewIfNeeded();
        runUntilIdle();
        return page;
    }
};

// ---- Entry and synced-music list ----

TEST_F(ZYMusicPaneTest, TheCapabilityPicksTheController) {
    EXPECT_TRUE(kq::isKindOf<ZYZizaziLegacySettingsController>(ZYZizaziSettingsController::init()));
    registry->setCapabilities(watch, {ZYSyncedMusicCapability});
    EXPECT_TRUE(kq::isKindOf<ZYZizaziSyncedMusicController>(ZYZizaziSettingsController::init()));
    // The watch still has the capability, but with no active device there is nothing to ask for
    // it, so the choice falls back to the legacy controller.
    registry->setActiveDevice(std::nullopt);
    EXPECT_TRUE(kq::isKindOf<ZYZizaziLegacySettingsController>(ZYZizaziSettingsController::init()));
}

TEST_F(ZYMusicPaneTest, PinnedMusicAndTheWorkoutPlaylistAreTheOnlyRowsAskedFor) {
    XNMediaTesting::setSubscriptionStatus(2);
    XNMediaTesting::setPlaylists({{"Run", 11, {}, "Ana"}, {"Chill", 12, {}, ""}, {"Workout", 13, {}, ""}});
    XNMediaTesting::setAlbums({{"Blue", 21, "Joni"}, {"Other", 22, "X"}});
    // The pin order (12, 11) is the reverse of the library order (11, 12), so the expected rows
    // show which of the two the page follows.
    XNMediaTesting::setPinned({12, 11}, {21});
    XNMediaTesting::setWorkoutPlaylistID(13);
    auto page = openSynced();
    // The workout playlist leads although it isn't pinned, then come the pinned playlists in pin
    // order and then the pinned album. Album 22 is in the library but not pinned, so "Other" gets
    // no row. The leading empty name is a group without a title.
    EXPECT_EQ(names(*page), (Names{"", "PLAYLISTS & ALBUMS", "Add Music\u2026", "Workout", "Chill", "Run", "Blue"}));
    auto requests = XNMediaTesting::requests();
    // One request covers the playlists and one the albums. The first carries the workout id 13
    // ahead of the pins 12 and 11, so a row's place follows from its id's place in the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].allowedIdentifiers, (std::vector<int64_t>{13, 12, 11}));
    EXPECT_EQ(requests[1].allowedIdentifiers, (std::vector<int64_t>{21}));
    EXPECT_EQ(page->specifierForID("Run")->propertyForKey(QOXUISpecifierSubtitleKey), KQValue("Playlist by Ana"));
    // "Chill" has an empty author, so the subtitle stays unset rather than reading "Playlist by"
    // with nothing after it.
    EXPECT_TRUE(page->specifierForID("Chill")->propertyForKey(QOXUISpecifierSubtitleKey).isNil());
    EXPECT_EQ(page->specifierForID("Blue")->propertyForKey(QOXUISpecifierSubtitleKey), KQValue("Album by Joni"));
    EXPECT_FALSE(page->isEditButtonHidden());
    EXPECT_EQ(XNMediaTesting::accountSendCount(), 1);

    // Everything unpinned elsewhere: only Add Music is left and the edit button goes.
    XNMediaTesting::setPinned({}, {});
    XNMediaTesting::setWorkoutPlaylistID(std::nullopt);
    KQNotificationCenter::defaultCenter().postNotificationName(ZYSyncDefaultsMusicPinningSelectionsDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(names(*page), (Names{"", "PLAYLISTS & ALBUMS", "Add Music\u2026"}));
    EXPECT_TRUE(page->isEditButtonHidden());
    // The count is still 2 after the reload: with no ids to look up, no library request is sent at
    // all.
    EXPECT_EQ(XNMediaTesting::requests().size(), 2u);
}

TEST_F(ZYMusicPaneTest, SuggestionsShowByStatusCacheAndFetchAndTheirSwitchPersists) {
    XNMediaTesting::setSubscriptionStatus(2);
    auto page = openSynced();
    EXPECT_EQ(names(*page), (Names{"", "PLAYLISTS & ALBUMS", "Add Music\u2026"}));
    // Changing the status is not enough by itself; the page rebuilds its rows on the notification.
    // Status 2 gave no suggestion section, status 1 does.
    XNMediaTesting::setSubscriptionStatus(1);
    KQNotificationCenter::defaultCenter().postNotificationName(ZEKSubscriptionStatusDidChangeNotification);
    runUntilIdle();
    auto rows = page->specifiers();
    ASSERT_EQ(rows[1]->name(), "AUTOMATICALLY ADD");
    // There are no recommendations to list yet, so a spinner row holds their place under the
    // heading.
    EXPECT_EQ(rows[2]->cellType(), XTCellType::Spinner);
    // Cached data and the recommendation itself are both in place before the update is posted,
    // since the rebuild it triggers is what replaces the spinner with the row.
    XNMediaTesting::setCachedRecommendationsData(KQData{1});
    auto mix = ZEKMusicRecommendation::initWithTitleSubtitle("Favourites Mix", "Updated Monday");
    XNMediaTesting::setRecommendations({mix});
    KQNotificationCenter::defaultCenter().postNotificationName(ZEKMusicRecommendationsDidUpdateNotification);
    runUntilIdle();
    EXPECT_EQ(names(*page), (Names{"", "AUTOMATICALLY ADD", "Favourites Mix", "PLAYLISTS & ALBUMS", "Add Music\u2026"}));
    auto row = page->specifierForID("Favourites Mix");
    EXPECT_EQ(row->propertyForKey(QOXUISpecifierShouldShowSwitchKey), KQValue(true));
    auto cell = kq::as<QOXUIMediaTableCell>(page->table()->cellForRowAtIndexPath(*page->indexPathForSpecifier(row)));
    ASSERT_TRUE(cell && cell->switchControl());
    // The switch mirrors the recommendation's own selected flag, which starts out false. The
    // toggle must change that object and also be saved, and the next two checks cover one each.
    EXPECT_FALSE(cell->switchControl()->isOn());
    UXTestDriver::toggleSwitch(*cell->switchControl());
    EXPECT_TRUE(mix->isSelected());
    // The outer vector holds a single list of title and state pairs, so one toggle led to one
    // save.
    EXPECT_EQ(XNMediaTesting::persistedSelections(),
              (std::vector<std::vector<std::pair<std::string, bool>>>{{{"Favourites Mix", true}}}));
}

TEST_F(ZYMusicPaneTest, TheProgressBandShowsOutsideTheSettledState) {
    auto page = openSynced();
    struct Case {
        int64_t state;
        bool visible, bar;
    };
    // State 1 hides the band, 99 shows it with the bar, and 2 shows it with the text alone.
    // Starting from the hidden case means the loop also covers the band appearing and then losing
    // its bar.
    for (const auto& c : {Case{1, false, false}, Case{99, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.state);
        // There is no idle run after this call, so the page has to take in a progress update
        // before the setter returns.
        XNMediaTesting::setSyncProgress(progress(c.state, 0.5f));
        auto band = page->syncProgressView();
        EXPECT_EQ(band->alpha(), c.visible ? 1 : 0);
        // The table's top inset equals the band's height, which moves the rows down by the 35
        // points the band covers. The band keeps that height when hidden and goes away through its
        // alpha, so the inset has to return to 0 with it.
        EXPECT_EQ(page->table()->contentInset().top, c.visible ? 35 : 0);
        EXPECT_EQ(band->frame().size.height, 35);
        EXPECT_EQ(band->progressBar()->isHidden(), !c.bar);
        EXPECT_EQ(band->textLabel()->text(), "12 songs left");
    }
}

TEST_F(ZYMusicPaneTest, OverQuotaRowsWarnAndAddMusicWarnsInsteadOfPicking) {
    XNMediaTesting::setSubscriptionStatus(2);
    XNMediaTesting::setPlaylists({{"Big", 31, {}, ""}});
    XNMediaTesting::setPinned({31}, {});
    XNMediaTesting::setOverQuota({31});
    auto page = openSynced();
    auto row = page->specifierForID("Big");
    EXPECT_EQ(row->propertyForKey(QOXUISpecifierShouldShowExclamationIconKey), KQValue(true));
    auto cell = kq::as<QOXUIMediaTableCell>(page->table()->cellForRowAtIndexPath(*page->indexPathForSpecifier(row)));
    // The icon is tapped on the cell rather than the row being selected, so the warning comes from
    // the icon's own action.
    ASSERT_TRUE(cell && cell->_tapExclamationIcon());
    auto alert = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Your Orvane" + kNoBreak + "Watch is out of space for music.");
    // This alert has to be gone before the next step. If it were still presented, the last check
    // would find it and pass without Add Music having shown anything.
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    runUntilIdle();

    // An entry in this list is enough to turn the Add Music tap into a warning; without one the
    // same tap presents the media picker.
    page->setOverQuotaContainerRefObjList({KQValue("container")});
    ASSERT_TRUE(UXTestDriver::selectRow(*page->table(), *page->indexPathForSpecifier(page->addMusicSpecifier())));
    EXPECT_TRUE(kq::isKindOf<UXAlertController>(page->presentedViewController()));
}

TEST_F(ZYMusicPaneTest, TheAddRowShowsAPlusAndMediaRowsANoteUntilTheirArtworkComes) {
    XNMediaTesting::setPlaylists({{"Big", 31, {}, ""}});
    XNMediaTesting::setPinned({31}, {});
    auto page = openSynced();
    // The artwork as drawn, one point per pixel: its colour at (x, y) as 0xAARRGGBB.
    auto drawn = [](const KQValue& value) -> std::function<uint32_t(int, int)> {
        auto image = value.objectAs<UXImage>();
        // An empty std::function reports failure, so ASSERT_TRUE on the result stops the test
        // before a missing or undersized picture is read.
        if (!image) return nullptr;
        auto view = UXImageView::initWithImage(image);
        view->setFrame({0, 0, 48, 48});
        auto picture = UXViewPictureImage(*view);
        auto bitmap = picture ? picture->bitmap() : nullptr;
        if (!bitmap || bitmap->width < 48 || bitmap->height < 48) return nullptr;
        return [bitmap](int x, int y) {
            uint32_t pixel = 0;
            // Pixels are stored row by row, four bytes each: in a bitmap 48 wide, (24, 24) is
            // pixel 24 * 48 + 24 = 1176, at byte 4704. memcpy reads them as one integer without
            // relying on the buffer's alignment.
            std::memcpy(&pixel, bitmap->pixels.data() + (size_t(y) * bitmap->width + size_t(x)) * 4, 4);
            return pixel;
        };
    };
    auto add = drawn(page->addMusicSpecifier()->propertyForKey(QOXUISpecifierPlaceholderImageKey));
    ASSERT_TRUE(add);
    // A 24-point box centred in 48 points spans 12 to 36, so (1, 1) lies well outside the glyph
    // and gives the background colour. (14, 14) is just inside the box's corner, where a filled
    // square would show ink and a plus does not.
    const uint32_t background = add(1, 1);
    EXPECT_NE(add(24, 24), background) << "the plus's crossing, in the tint";
    EXPECT_EQ(add(14, 14), background) << "a corner of the glyph's 24-point box shows the background: a plus, not a square";

    auto note = drawn(page->specifierForID("Big")->propertyForKey(QOXUISpecifierPlaceholderImageKey));
    ASSERT_TRUE(note);
    bool inked = false;
    // The top eight bits are the alpha, so any pixel that isn't fully transparent counts as ink.
    // Both loop conditions test the flag, which ends the search at the first hit.
    for (int y = 0; y < 48 && !inked; ++y)
        for (int x = 0; x < 48 && !inked; ++x) inked = (note(x, y) >> 24) != 0;
    EXPECT_TRUE(inked) << "the music note is drawn, not an empty picture";
}

// ---- Adding and removing ----

TEST_F(ZYMusicPaneTest, PickingAnAlbumOrAPlaylistPinsItAndOtherGroupingsPinNothing) {
    XNMediaTesting::setSubscriptionStatus(2);
    XNMediaTesting::setPlaylists({{"Road Trip", 41, {}, ""}});
    XNMediaTesting::setAlbums({{"Blue", 21, "Joni"}});
    auto page = openSynced();
    ASSERT_TRUE(UXTestDriver::selectRow(*page->table(), *page->indexPathForSpecifier(page->addMusicSpecifier())));
    auto picker = kq::as<XNMediaPickerController>(page->presentedViewController());
    ASSERT_TRUE(picker);
    // The picker is limited to one media type and to a single collection, which matches the
    // callback below: it gets one album or playlist per pick.
    EXPECT_EQ(picker->mediaTypes(), 1u);
    EXPECT_TRUE(picker->picksSingleCollectionEntity());

    // The delegate method is called directly, with a collection whose predicate names the album by
    // its persistent id. What was picked is worked out from that predicate's property.
    page->mediaPickerDidPickMediaItems(*picker, XNMediaItemCollection::initWithPredicate(XNMediaItemPropertyAlbumPersistentID, 21, "Blue"));
    runUntilIdle();
    EXPECT_EQ(ZEKMediaPinningManager::sharedManager()->pinnedAlbums(), std::vector<int64_t>{21});
    // The page remembers the added item's name as the row to bring into view, so the user sees
    // where the new row landed.
    EXPECT_EQ(page->desiredVerticalContentOffsetItemName(), "Blue");
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_TRUE(page->specifierForID("Blue"));
    EXPECT_TRUE(log().contains("Picked collectionGrouping:1, persistentID:21, dismiss:1"));

    // No title is passed for the playlist, yet "Road Trip" is expected below, so the name has to
    // come from the library entry with id 41. The same picker object is reused because it only
    // serves as the callback's argument here.
    page->mediaPickerDidPickMediaItems(*picker, XNMediaItemCollection::initWithPredicate(XNMediaPlaylistPropertyPersistentID, 41));
    runUntilIdle();
    EXPECT_EQ(ZEKMediaPinningManager::sharedManager()->pinnedPlaylists(), std::vector<int64_t>{41});
    EXPECT_EQ(page->desiredVerticalContentOffsetItemName(), "Road Trip");

    // These picks are neither an album nor a playlist. The row to scroll to falls back to Add
    // Music each time, and the counts at the end show that nothing joined album 21 and playlist
    // 41.
    for (const char* property : {XNMediaItemPropertyArtistPersistentID, XNMediaItemPropertyComposerPersistentID, ""}) {
        page->mediaPickerDidPickMediaItems(*picker, XNMediaItemCollection::initWithPredicate(property, 5));
        EXPECT_EQ(page->desiredVerticalContentOffsetItemName(), "Add Music\u2026");
    }
    EXPECT_TRUE(log().contains("Unexpected picked music grouping: 2"));
    EXPECT_TRUE(log().contains("Unexpected picked music grouping: 4"));
    EXPECT_TRUE(log().contains("Unexpected picked music grouping: 0"));
    EXPECT_EQ(ZEKMediaPinningManager::sharedManager()->pinnedAlbums().size(), 1u);
    EXPECT_EQ(ZEKMediaPinningManager::sharedManager()->pinnedPlaylists().size(), 1u);
}

TEST_F(ZYMusicPaneTest, RemovingTheWorkoutPlaylistAsksFirst) {
    XNMediaTesting::setSubscriptionStatus(2);
    XNMediaTesting::setPlaylists({{"Workout", 13, {}, ""}, {"Chill", 12, {}, ""}});
    XNMediaTesting::setPinned({13, 12}, {});
    XNMediaTesting::setWorkoutPlaylistID(13);
    auto page = openSynced();
    // Editing is switched on first because the later checks are about when it ends: it must
    // outlast the first removal and stop with the last.
    page->setEditable(true);
    auto& table = *page->table();
    auto workoutPath = *page->indexPathForSpecifier(page->specifierForID("Workout"));
    // The Add Music row and section 0 hold no removable music, so they refuse editing even while
    // the page as a whole is editable.
    EXPECT_FALSE(page->tableViewCanEditRowAtIndexPath(table, *page->indexPathForSpecifier(page->addMusicSpecifier())));
    EXPECT_FALSE(page->tableViewCanEditRowAtIndexPath(table, {0, 0}));
    // Playlist 13 is both pinned and the workout playlist, so the swipe only brings up a sheet.
    // Nothing is removed until that sheet is answered.
    ASSERT_TRUE(UXTestDriver::swipeDelete(table, workoutPath));
    auto sheet = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*sheet, "Cancel"));
    runUntilIdle();
    EXPECT_TRUE(page->specifierForID("Workout"));
    EXPECT_EQ(ZEKMediaPinningManager::sharedManager()->workoutPlaylistID(), 13);
    EXPECT_TRUE(ZEKMediaPinningManager::sharedManager()->isPlaylistPinned(13));

    // workoutPath is still valid because Cancel left the rows as they were.
    ASSERT_TRUE(UXTestDriver::swipeDelete(table, workoutPath));
    sheet = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(sheet && UXTestDriver::tapAlertAction(*sheet, "Remove"));
    runUntilIdle();
    // The row is built from the workout id as well as from the pins, so Remove has to clear both.
    // If either were left, the playlist would return at the next reload.
    EXPECT_FALSE(page->specifierForID("Workout"));
    EXPECT_FALSE(ZEKMediaPinningManager::sharedManager()->workoutPlaylistID());
    EXPECT_FALSE(ZEKMediaPinningManager::sharedManager()->isPlaylistPinned(13));
    // "Chill" is still listed, so there is something left to remove and editing goes on.
    EXPECT_TRUE(page->isEditing());

    // The last item, with no workout playlist left: editing ends and the button goes.
    ASSERT_TRUE(UXTestDriver::swipeDelete(table, *page->indexPathForSpecifier(page->specifierForID("Chill"))));
    // An ordinary playlist goes without a question, and the checks need no idle run because the
    // removal happens within the swipe itself.
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(ZEKMediaPinningManager::sharedManager()->isPlaylistPinned(12));
    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(page->isEditButtonHidden());
}

TEST_F(ZYMusicPaneTest, AddMusicWhileEditingEndsEditingAndStillOpensThePicker) {
    XNMediaTesting::setSubscriptionStatus(2);
    XNMediaTesting::setPlaylists({{"Chill", 12, {}, ""}});
    XNMediaTesting::setPinned({12}, {});
    auto page = openSynced();
    page->setEditable(true);
    // Entering edit mode scrolls the table to the section holding Add Music. The result is empty
    // until a scroll has happened, so it is tested before being dereferenced.
    ASSERT_TRUE(page->table()->lastScrolledRow());
    EXPECT_EQ(page->table()->lastScrolledRow()->first.section, page->indexPathForSpecifier(page->addMusicSpecifier())->section);
    EXPECT_EQ(page->table()->lastScrolledRow()->second, 1);
    // One tap has to do both jobs: end editing and present the picker. Stopping after the first
    // would make the user tap twice.
    ASSERT_TRUE(UXTestDriver::selectRow(*page->table(), *page->indexPathForSpecifier(page->addMusicSpecifier())));
    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(log().contains("Add Music tapped while editable; ending editable mode"));
    EXPECT_TRUE(kq::isKindOf<XNMediaPickerController>(page->presentedViewController()));
}

// ---- Legacy pane ----

TEST_F(ZYMusicPaneTest, LegacyTitlesAndValuesFollowTheSyncTypeAndState) {
    struct Case {
        int64_t type, state;
        const char* title;
    };
    // With type 0 the title ignores the state. With type 1, state 1 gives the plain title, 2 and 3
    // give the pending one, and 0, 4 and 99 give the syncing one.
    const Case cases[] = {{0, 2, "Synced Music"}, {0, 99, "Synced Music"},  {1, 1, "Synced Music"}, {1, 2, "Sync pending\u2026"},
                          {1, 3, "Sync pending\u2026"}, {1, 0, "Syncing\u2026"}, {1, 4, "Syncing\u2026"},  {1, 99, "Syncing\u2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.state));
        XNMediaTesting::setSyncSettings(c.type, XNTestPlaylist{"Road Trip", 41, {}, ""}, 500, 0);
        XNMediaTesting::setSyncProgress(progress(c.state));
        auto pane = ZYZizaziLegacySettingsController::init();
        // The rows are asked for so that they get built; the result is dropped and the row
        // accessors are read afterwards. A new pane on each pass keeps one case's rows out of the
        // next.
        pane->specifiers();
        EXPECT_EQ(pane->playlistSpecifier()->name(), c.title);
        EXPECT_EQ(pane->valueForSpecifier(pane->playlistSpecifier()), KQValue(c.type == 0 ? "None" : "Road Trip"));
        if (c.type == 0) {
            EXPECT_EQ(pane->limitGroupSpecifier()->propertyForKey(XTFooterTextGroupKey),
                      KQValue("No songs synced to Orvane" + kNoBreak + "Watch. Select music to sync songs for local playback."));
        }
    }
    // The settings left by the last case still name "Road Trip" with type 1, but without any music
    // the value reads "None" all the same.
    XNMediaTesting::setHasMusic(false);
    auto pane = ZYZizaziLegacySettingsController::init();
    pane->specifiers();
    EXPECT_EQ(pane->valueForSpecifier(pane->playlistSpecifier()), KQValue("None"));
}

TEST_F(ZYMusicPaneTest, LegacyLimitTextsCounterPercentAndHeights) {
    XNMediaTesting::setSyncSettings(1, XNTestPlaylist{"Road Trip", 41, {}, ""}, 250, 1);
    auto pane = ZYZizaziLegacySettingsController::init();
    pane->specifiers();
    EXPECT_EQ(pane->valueForSpecifier(pane->limitSpecifier()), KQValue("250 Songs"));
    XNMediaTesting::setSyncSettings(1, XNTestPlaylist{"Road Trip", 41, {}, ""}, 500, 0);
    // Limit type 1 counts songs and type 0 counts units of 1048576 bytes: 500 * 1048576 =
    // 524,288,000 bytes, shown in decimal units as 524.3 MB. The pane isn't rebuilt in between, so
    // the value has to be read from the settings on each call.
    EXPECT_EQ(pane->valueForSpecifier(pane->limitSpecifier()), KQValue("524.3" + kNoBreak + "MB"));

    struct Case {
        int64_t state;
        float fraction;
        int64_t total, synced;
        const char* track;
        const char* percent;
        int64_t height;
    };
    // The song number is the synced count plus one, capped at the total: 0 gives 1 of 12, 3 gives
    // 4, 12 stays 12, and an empty list gives 0 of 0. The percentage is cut, not rounded (0.456
    // gives 45%), and both NaN and a negative fraction become 0%.
    const Case cases[] = {{99, 0.456f, 12, 0, "Song 1 of 12", "45%", 70}, {99, 1.0f, 12, 12, "Song 12 of 12", "100%", 70},
                          {99, NAN, 0, 0, "Song 0 of 0", "0%", 44},      {2, -0.5f, 12, 3, "Song 4 of 12", "0%", 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        XNMediaTesting::setSyncProgress(progress(c.state, c.fraction, c.total, c.synced));
        auto row = pane->playlistSpecifier();
        EXPECT_EQ(row->propertyForKey(ZYSyncPlaylistCellTrackTextKey), KQValue(c.track));
        EXPECT_EQ(row->propertyForKey(ZYSyncPlaylistCellPercentageTextKey), KQValue(c.percent));
        EXPECT_EQ(row->propertyForKey(XTTableCellHeightKey), KQValue(c.height));
        auto cell = kq::as<ZYSyncPlaylistTableviewCell>(pane->table()->cellForRowAtIndexPath(*pane->indexPathForSpecifier(row)));
        ASSERT_TRUE(cell);
        // The extra 26 points of a 70-point row exist for the progress line. At 44 there is no
        // room for it, so the container must be hidden whenever the height is 44.
        EXPECT_EQ(cell->progressContainerView()->isHidden(), c.height == 44);
        EXPECT_EQ(cell->trackLabel()->text(), c.track);
    }
}

TEST_F(ZYMusicPaneTest, LegacyFootersUseTheFreeStorageAnswerForAtMost480Seconds) {
    XNMediaTesting::setSyncSettings(1, XNTestPlaylist{"Road Trip", 41, {}, ""}, 500, 0);
    XNMediaTesting::setSongSizes(3000000, 0);
    XNMediaTesting::setSyncProgress(progress(1, 0, 12, 12, 2));
    auto pane = ZYZizaziLegacySettingsController::init();
    pane->specifiers();
    // A lambda, because the footer text changes during the test and has to be read anew each time.
    auto footer = [&] { return pane->limitGroupSpecifier()->propertyForKey(XTFooterTextGroupKey).stringValue(); };
    EXPECT_EQ(footer(), "Downloading 2 songs to your Telvar. 12 songs (3.0" + kNoBreak + "MB) synced to Orvane" + kNoBreak + "Watch.");
    // No cloud suffix while synced.
    EXPECT_EQ(pane->appGroupSpecifier()->propertyForKey(XTFooterTextGroupKey).stringValue().find("Nimbrel"), std::string::npos);

    // Storage is reported in bytes and shown in decimal units: 2,000,000,000 becomes 2.0 GB. The
    // answer arrives through the queue, so the footer has it only after the idle run.
    XNMediaTesting::setUsage(KQDictionary{{KQValue(kJUSUsageAvailableStorageKey), KQValue(2000000000.0)}});
    pane->viewWillAppear(false);
    runUntilIdle();
    // Appearing raises the library's notification depth to 1 and disappearing has to bring it back
    // to 0. An unpaired call would leave notifications running for a pane that is off screen.
    EXPECT_EQ(XNMediaTesting::libraryNotificationDepth(), 1);
    int64_t asked = XNMediaTesting::usageRequestCount();
    EXPECT_NE(footer().find("2.0" + kNoBreak + "GB available."), std::string::npos);
    // The limit is inclusive: at exactly 480 seconds the stored answer is still used, and one
    // second later the same update asks again.
    advance(480);
    pane->_updateSpecifiersForCurrentSyncState();
    EXPECT_EQ(XNMediaTesting::usageRequestCount(), asked);
    advance(1);
    pane->_updateSpecifiersForCurrentSyncState();
    EXPECT_EQ(XNMediaTesting::usageRequestCount(), asked + 1);
    pane->viewWillDisappear(false);
    EXPECT_EQ(XNMediaTesting::libraryNotificationDepth(), 0);
}

// ---- Choosers ----

TEST_F(ZYMusicPaneTest, LimitChooserChecksTheStoredLimitAndRefusesOneBelowTheAddedMusic) {
    XNMediaTesting::setSyncSettings(1, std::nullopt, 1024, 0);
    auto chooser = ZYZizaziLimitChooser::init();
    // The checked row is held as a property of the group, not of the row, and comes back null when
    // no row is checked.
    auto checked = [&] {
        return chooser->specifierForID("MemoryLimitGroupID")->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
    };
    ASSERT_TRUE(checked());
    // Index 0 is the group itself, so table row n is specifier n + 1. The 1024 limit at index 3 is
    // therefore row 2, the one tapped at the end.
    EXPECT_EQ(chooser->indexOfSpecifier(checked()), 3);
    // 100 * 1048576 = 104,857,600 bytes, which decimal units show as 104.9 MB.
    EXPECT_EQ(chooser->specifierAtIndex(1)->name(), "104.9 MB (about 20 songs)");
    XNMediaTesting::setSyncSettings(1, std::nullopt, 750, 0);
    chooser->_reloadData();
    // 750 matches none of the limits on offer, so no row is checked rather than the nearest one.
    EXPECT_FALSE(checked());

    // The music already added takes 600 * 1048576 bytes, more than row 1 allows. That choice
    // brings up an alert and leaves 750 stored, whereas 1024 in row 2 is large enough and is
    // accepted.
    XNMediaTesting::setSongSizes(600 * 1048576LL, 0);
    chooser->tableViewDidSelectRowAtIndexPath(*chooser->table(), {0, 1});
    auto alert = kq::as<UXAlertController>(chooser->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Remove Music to Decrease Your Storage Limit");
    EXPECT_EQ(ZYSyncDefaults::sharedDefaults()->assetSyncLimit(), 750u);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    runUntilIdle();
    chooser->tableViewDidSelectRowAtIndexPath(*chooser->table(), {0, 2});
    EXPECT_EQ(ZYSyncDefaults::sharedDefaults()->assetSyncLimit(), 1024u);
    EXPECT_EQ(ZYSyncDefaults::sharedDefaults()->assetSyncLimitType(), 0);
    EXPECT_EQ(chooser->indexOfSpecifier(checked()), 3);
}

TEST_F(ZYMusicPaneTest, TheProgressLineSitsUnderTheRowFromTheTitleToTheAccessory) {
    XNMediaTesting::setSyncSettings(1, XNTestPlaylist{"Road Trip", 41, {}, ""}, 500, 0);
    XNMediaTesting::setSyncProgress(progress(99, 0.5f, 12, 3));
    auto pane = ZYZizaziLegacySettingsController::init();
    pane->specifiers();
    auto cell = kq::as<ZYSyncPlaylistTableviewCell>(
        pane->table()->cellForRowAtIndexPath(*pane->indexPathForSpecifier(pane->playlistSpecifier())));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->shouldShowProgressDetails());
    // The 70 points are the 44-point row plus 26 for the progress line. The usual content stays in
    // the upper 44, so the title is centred at 22 and not at 35.
    cell->setFrame({0, 0, 375, 70});
    cell->layoutSubviews();
    EXPECT_EQ(cell->contentView()->frame().height(), 44);
    EXPECT_DOUBLE_EQ(cell->textLabel()->frame().midY(), 22);
    // The title's frame is relative to the content view and the progress container's to the cell,
    // so the content view's own offset has to be added before they can be compared.
    const double start = cell->contentView()->frame().x() + cell->textLabel()->frame().x();
    // With no accessory the line ends 15 points inside the content view; with one it ends 15
    // points inside the full 375-point cell.
    const double trailing = cell->accessoryType() == UXTableViewCellAccessoryType::None ? cell->contentView()->frame().maxX() - 15 : 375 - 15;
    const double span = trailing - start;
    EXPECT_EQ(cell->progressContainerView()->frame(), GRRect(start, 44, span, 26));
    // From here on the frames are relative to the container, so the bar starts at 0 and the
    // percentage ends at span.
    EXPECT_EQ(cell->progressView()->frame(), GRRect(0, 0, span, 2));
    EXPECT_EQ(cell->trackLabel()->frame().x(), 0);
    EXPECT_DOUBLE_EQ(cell->percentageLabel()->frame().maxX(), span);
    EXPECT_GT(cell->trackLabel()->frame().width(), 0);
    // The song text gives way to the percentage and must not run under it. The shared baseline of
    // 18 keeps the two on one line.
    EXPECT_LE(cell->trackLabel()->frame().maxX(), cell->percentageLabel()->frame().x());
    EXPECT_NEAR(cell->trackLabel()->firstBaseline(), 18, 1e-6);
    EXPECT_NEAR(cell->percentageLabel()->firstBaseline(), 18, 1e-6);
}

TEST_F(ZYMusicPaneTest, APlaylistCellsStatusKeepsItsWidthUpTo80PointsFromTheLeadingEdge) {
    struct Case {
        const char* status;
        bool limited;  // the status would reach past 80 points from the leading edge
    };
    const Case cases[] = {{"Sync Pending\u2026 50%", false}, {"Sync Pending\u2026 and a much longer status text than fits in the row", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto cell = ZYZizaziPlaylistCell::init();
        // The title alone would fill the row, so title and status compete for width and the test
        // shows which one yields.
        cell->setText("A playlist whose name is far too long to share its row with anything");
        cell->setDetailText(c.status);
        cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
        cell->setFrame({0, 0, 320, 44});
        cell->layoutSubviews();
        const GRRect title = cell->textLabel()->frame();
        const GRRect value = cell->detailTextLabel()->frame();
        // The width the status would take if nothing limited it. The short status must keep this
        // width at the title's expense; the long one is cut so that it starts exactly 80 points
        // in.
        const double natural = cell->detailTextLabel()->sizeThatFits({0, 0}).width;
        if (c.limited) {
            EXPECT_EQ(value.x(), 80);
        } else {
            EXPECT_GT(value.x(), 80);
            EXPECT_NEAR(value.width(), natural, 1);
        }
        // The 6-point gap holds in both cases, so the title ends wherever the status leaves room
        // for it.
        EXPECT_NEAR(value.x() - title.maxX(), 6, 0.5);
    }
}

TEST_F(ZYMusicPaneTest, PlaylistChooserCellsTakeTheListsTextColour) {
    XNMediaTesting::setLibraryPlaylists({{"Road Trip", 41}});
    XNMediaTesting::setSyncSettings(0, std::nullopt, 500, 0);
    auto white = UXColor::colorWithWhiteAlpha(1, 1);
    // The colour is registered for the list controller class, not for the cell, so the cell shows
    // white only if the chooser takes on the list's colour.
    UXAppearance::setValueForKey(XTListController::kqClass(), {}, "textColor", KQValue(std::static_pointer_cast<const KQObject>(white)));
    auto chooser = ZYZizaziPlaylistChooser::init();
    chooser->viewWillAppear(false);
    EXPECT_TRUE(UXColorEqual(chooser->table()->cellForRowAtIndexPath({0, 0})->textLabel()->textColor(), white));
}

TEST_F(ZYMusicPaneTest, PlaylistChooserStoresNewChoicesAndShowsPendingUntilTheSessionChanges) {
    // "Folder" and "Hidden" carry flags that keep them out of the list, so two rows remain and
    // "Chill" (44) is row 1, not row 3.
    XNMediaTesting::setLibraryPlaylists({{"Road Trip", 41}, {"Folder", 42, true}, {"Hidden", 43, false, false, false, true}, {"Chill", 44}});
    XNMediaTesting::setSyncSettings(1, XNTestPlaylist{"Road Trip", 41, {}, ""}, 500, 0);
    XNMediaTesting::setSyncProgress(progress(1));
    auto chooser = ZYZizaziPlaylistChooser::init();
    chooser->viewWillAppear(false);
    auto& table = *chooser->table();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->detailText(), "Synced");
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->accessoryType(), UXTableViewCellAccessoryType::Checkmark);

    // The checked playlist again: nothing stored, no cache invalidation.
    UXTestDriver::selectRow(table, {0, 0});
    EXPECT_EQ(XNMediaTesting::invalidateMusicCacheCount(), 0);

    // The session is named before the choice is made, because the chooser compares later progress
    // with the session that was active at that moment.
    XNMediaTesting::setActiveSyncSessionIdentifier("session-1");
    XNMediaTesting::setSyncProgress(progress(1));
    UXTestDriver::selectRow(table, {0, 1});
    EXPECT_EQ(ZYSyncDefaults::sharedDefaults()->assetSyncPlaylist()->persistentID(), 44);
    EXPECT_EQ(XNMediaTesting::invalidateMusicCacheCount(), 1);
    // State 1 would read "Synced", but that describes the previous choice. The new one shows as
    // pending until progress arrives under another session id.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->detailText(), "Sync Pending\u2026");
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->accessoryType(), UXTableViewCellAccessoryType::None);
    XNMediaTesting::setSyncProgress(progress(1));  // same session: still pending
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->detailText(), "Sync Pending\u2026");
    XNMediaTesting::setActiveSyncSessionIdentifier("session-2");
    XNMediaTesting::setSyncProgress(progress(99, 0.5f));
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->detailText(), "50% Synced\u2026");

    // Section 1 holds the "None" row, which clears the playlist and sets the type to 0. Choosing
    // it again still invalidates the cache, unlike choosing the checked playlist again.
    UXTestDriver::selectRow(table, {1, 0});
    EXPECT_EQ(ZYSyncDefaults::sharedDefaults()->assetSyncType(), 0);
    EXPECT_FALSE(ZYSyncDefaults::sharedDefaults()->assetSyncPlaylist());
    EXPECT_EQ(XNMediaTesting::invalidateMusicCacheCount(), 2);
    UXTestDriver::selectRow(table, {1, 0});
    EXPECT_EQ(XNMediaTesting::invalidateMusicCacheCount(), 3);

    XNMediaTesting::setLibraryPlaylists({});
    chooser->_reloadData();
    // With no playlists their section is dropped, so "None" moves from section 1 to section 0.
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->text(), "None");
    chooser->viewDidDisappear(false);
    EXPECT_EQ(XNMediaTesting::libraryNotificationDepth(), 0);
}

TEST_F(ZYMusicPaneTest, ANewPlaylistWithSongsToDownloadAuthenticatesTheStoreAccountFirst) {
    XNMediaTesting::setLibraryPlaylists({{"Road Trip", 41}});
    XNMediaTesting::setActiveAccount("user@store");
    // Three of ten songs still need downloading and an account is active, which is why choosing a
    // playlist asks for authentication.
    XNMediaTesting::setSyncProgress(progress(1, 0, 10, 0, 3));
    auto chooser = ZYZizaziPlaylistChooser::init();
    chooser->viewWillAppear(false);
    UXTestDriver::selectRow(*chooser->table(), {0, 0});
    ASSERT_EQ(XNMediaTesting::authenticationRequests().size(), 1u);
    EXPECT_FALSE(XNMediaTesting::authenticationRequests()[0].accountNameEditable);
    EXPECT_EQ(XNMediaTesting::authenticationRequests()[0].promptStyle, 1001);
    // The cache is still untouched while the request is open; it is invalidated once the answer
    // arrives in the idle run.
    EXPECT_EQ(XNMediaTesting::invalidateMusicCacheCount(), 0);
    runUntilIdle();
    EXPECT_EQ(XNMediaTesting::invalidateMusicCacheCount(), 1);
    EXPECT_EQ(chooser->table()->cellForRowAtIndexPath({0, 0})->detailText(), "Sync Pending\u2026");
}

}  // namespace
