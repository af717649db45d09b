#include <gtest/gtest.h>

#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "settings-panes/VeskaPhotosZizaziSettings/ZIVAZizaziAlbumChooser.h"
#include "settings-panes/VeskaPhotosZizaziSettings/ZIVAZizaziSettingsController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Type = PXAssetCollectionType;

// Holds the pane under test and the helpers that fill the photo library and read the choosers'
// tables.
class ZIVAZizaziSettingsTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        // The pane's bundle is made the main one before the pane is created, so that its texts,
        // such as "Synced Album", can be looked up.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_PHOTOS_PANE_BUNDLE));
        pane = ZIVAZizaziSettingsController::init();
        navigation = UXNavigationController::initWithRootViewController(pane);
    }
    // Adds assets named by prefix and index, so photos("i", 40) makes i0 to i39. They are visible
    // images unless told otherwise.
    static void photos(const std::string& prefix, int count, bool hidden = false, PXAssetMediaType type = PXAssetMediaType::Image) {
        for (int i = 0; i < count; ++i) {
            PXAssetProperties p;
            p.uuid = prefix + std::to_string(i);
            p.hidden = hidden;
            p.mediaType = type;
            PXPhotoLibraryTesting::addAsset(p);
        }
    }
    // Must build names exactly as photos does, since an album refers to its assets by these
    // strings.
    static std::vector<std::string> uuids(const std::string& prefix, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    }
    // Appearance is triggered by hand after the row is opened. A null result is passed on, for the
    // caller to assert on.
    std::shared_ptr<ZIVAZizaziAlbumChooser> openAlbums() {
        auto chooser = openFrom<ZIVAZizaziAlbumChooser>(pane, "Synced Album");
        if (chooser) chooser->viewWillAppear(false);
        return chooser;
    }
    // Lists the rows as text, with a tick added to the checked one, so a single comparison covers
    // order, titles and check mark.
    static std::vector<std::string> titles(ZIVAZizaziAlbumChooser& chooser) {
        std::vector<std::string> out;
        auto& table = *chooser.table();
        for (int64_t row = 0; row < table.numberOfRowsInSection(XQAlbumListAlbumsSection); ++row) {
            auto cell = table.cellForRowAtIndexPath({XQAlbumListAlbumsSection, row});
            out.push_back(cell->text() + (cell->accessoryType() == UXTableViewCellAccessoryType::Checkmark ? " ✓" : ""));
        }
        return out;
    }
    // Reads the watch's copy of the preferences, as opposed to the phone's own domain.
    KQValue watchValue(const std::string& key) { return QEJTesting::watchDomain(watch, ZIVAPrefsDomain).get(key); }

    std::shared_ptr<ZIVAZizaziSettingsController> pane;
};

// Follows the limit from its default of 100, through a tap on the last row, to the stored number,
// the posted name and the pane's row text.
TEST_F(ZIVAZizaziSettingsTest, TheLimitReadsOneHundredUntilChosenAndAChoiceStoresAndPosts) {
    EXPECT_EQ(pane->localizedPaneTitle(), "Photos");
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("Photos Limit")), KQValue("100 Photos"));
    EXPECT_TRUE(log().contains("selectedAmount is \"100 Photos\""));
    auto chooser = openFrom<ZIVAZizaziAmountChooser>(pane, "Photos Limit");
    ASSERT_TRUE(chooser);
    auto& table = *chooser->table();
    std::vector<std::string> rows;
    for (int64_t row = 0; row < 4; ++row) {
        auto cell = table.cellForRowAtIndexPath({0, row});
        rows.push_back(cell->text() + (cell->accessoryType() == UXTableViewCellAccessoryType::Checkmark ? " ✓" : ""));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"25 Photos", "100 Photos ✓", "250 Photos", "500 Photos"}));

    // Drops the names posted so far, so that the exact comparison below sees only what this tap
    // posts.
    KQKelpraTesting::clearPostedNames();
    ASSERT_TRUE(UXTestDriver::selectRow(table, {0, 3}));
    runUntilIdle();
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 3})->accessoryType(), UXTableViewCellAccessoryType::Checkmark);
    // Row 1 held the mark for 100 before the tap; the mark has to leave it, not just appear on row
    // 3.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->accessoryType(), UXTableViewCellAccessoryType::None);
    EXPECT_EQ(KQKelpraTesting::postedNames(), (std::vector<std::string>{"com.orvane.veskaphotos.prefs.photoslimit"}));
    EXPECT_EQ(QEJDomainAccessor::initWithDomain(ZIVAPrefsDomain)->objectForKey("SyncCount"), KQValue(int64_t(500)));
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("Photos Limit")), KQValue("500 Photos"));

    // A limit that is none of the four checks no row.
    ZIVAPreference::syncedPhotosLimitPreference()->setValue(int64_t(42));
    // The amount chooser does not observe the preference, so its cells have to be rebuilt to show
    // the new value.
    table.reloadData();
    for (int64_t row = 0; row < 4; ++row)
        EXPECT_EQ(table.cellForRowAtIndexPath({0, row})->accessoryType(), UXTableViewCellAccessoryType::None);
}

// Runs a table of section settings through both the decision itself and the presence of the
// mirroring group in the pane.
TEST_F(ZIVAZizaziSettingsTest, TheMirroringSectionHidesWhileThePhonesPhotosAppShowsNoAlerts) {
    struct Case {
        bool allows;
        KQBulletinAlertType alert;
        bool lockScreen;
        std::vector<bool> subsectionsShowing;  // empty: no subsections
        bool shows;
    };
    // The first four cases have no subsections and test the section's own flags: permission is
    // required, and then either an alert type or the lock screen is enough. The last two set the
    // section against its subsections, which win both times.
    std::vector<Case> cases{
        {true, KQBulletinAlertType::None, false, {}, false},
        {true, KQBulletinAlertType::Banner, false, {}, true},
        {true, KQBulletinAlertType::None, true, {}, true},
        {false, KQBulletinAlertType::Banner, true, {}, false},
        {true, KQBulletinAlertType::Banner, true, {false, false}, false},
        {false, KQBulletinAlertType::None, false, {false, true}, true},
    };
    for (const auto& c : cases) {
        auto section = KQBulletinSectionInfo::initWithSectionID(PXPhotosApplicationBundleIdentifier);
        section->allowsNotifications = c.allows;
        section->alertType = c.alert;
        section->showsInLockScreen = c.lockScreen;
        for (bool showing : c.subsectionsShowing) {
            // A showing subsection uses only the lock screen, with the alert type left at None, so
            // the last case also covers that route for subsections.
            auto sub = KQBulletinSectionInfo::initWithSectionID(PXPhotosApplicationBundleIdentifier);
            sub->subsectionID = "s" + std::to_string(section->subsections.size());
            sub->allowsNotifications = showing;
            sub->alertType = KQBulletinAlertType::None;
            sub->showsInLockScreen = showing;
            section->subsections.push_back(sub);
        }
        KQBulletinStore::sharedInstance()->setSectionInfo(section);
        // The pointer difference prints the index of the failing case.
        EXPECT_EQ(pane->_companionShowsAlerts(), c.shows) << &c - cases.data();
        // The group's presence is decided when the rows are built, so they are rebuilt for each
        // case.
        pane->reloadSpecifiers();
        EXPECT_EQ(has(*pane, XKTMirrorGroupID), c.shows) << &c - cases.data();
    }
    // With mirroring off there is no footer at all, whatever the alerts setting says.
    pane->setMirrorSettings(false);
    EXPECT_EQ(pane->localizedMirroringDetailFooter(), std::nullopt);
}

// Opens the chooser without a favourites album, adds one while the page is open, then syncs albums
// by tap and by preference.
TEST_F(ZIVAZizaziSettingsTest, TheAlbumListLeadsWithTheSmartAlbumsThatExistAndATapSyncsTheAlbum) {
    PXPhotoLibraryTesting::addCollection("T", Type::Album, 2, "Trip");
    PXPhotoLibraryTesting::addCollection("R", Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumRecentlyAdded, "Recents");
    PXPhotoLibraryTesting::addCollection("U", Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumUserLibrary, "All Photos");
    PXPhotoLibraryTesting::addCollection("B", Type::Album, 2, "Birds");
    EXPECT_TRUE(pane->albumTitle(nullptr).isNil());  // no album at all: no value
    auto chooser = openAlbums();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->table()->numberOfSections(), 1);  // no aggregate, all-photos or new-album items
    // The albums were added as Trip, Recents, All Photos, Birds. The smart albums still come first
    // in their own fixed order, and the user's albums keep the order in which they were added.
    EXPECT_EQ(titles(*chooser), (std::vector<std::string>{"All Photos", "Recents", "Trip", "Birds"}));
    EXPECT_TRUE(log().contains("Could not find favorites"));
    EXPECT_EQ(chooser->dataSourceManagerConfiguration()->collectionList()->localizedTitle(), "Albums");
    EXPECT_FALSE(chooser->dataSourceManagerConfiguration()->isRootFolder());

    // A library change reloads the list on the main queue; the first configuration stays.
    auto configuration = chooser->dataSourceManagerConfiguration();
    PXPhotoLibraryTesting::addCollection("F", Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites");
    runUntilIdle();
    // Compares the object itself, so a reload that built a new configuration would fail even if
    // its contents were equal.
    EXPECT_EQ(chooser->dataSourceManagerConfiguration(), configuration);
    // The favourites are synced while nothing is stored.
    EXPECT_EQ(titles(*chooser), (std::vector<std::string>{"Favorites ✓", "All Photos", "Recents", "Trip", "Birds"}));
    EXPECT_TRUE(log().contains("Added favorites: "));

    KQKelpraTesting::clearPostedNames();
    // Row 3 is Trip only because Favorites now takes row 0; before the library change it was row
    // 2.
    ASSERT_TRUE(UXTestDriver::selectRow(*chooser->table(), {0, 3}));
    EXPECT_EQ(watchValue("SyncAlbum").isNil(), true);  // carried by the daemon, not pushed by the pane
    // The stored value is the album's local identifier, not its bare UUID or its title.
    EXPECT_EQ(QEJDomainAccessor::initWithDomain(ZIVAPrefsDomain)->objectForKey("SyncAlbum"),
              KQValue(PXAssetCollection::localIdentifierWithUUID("T")));
    EXPECT_EQ(KQKelpraTesting::postedNames(), (std::vector<std::string>{"com.orvane.veskaphotos.prefs.syncedalbum"}));
    EXPECT_EQ(pane->albumTitle(nullptr), KQValue("Trip"));
    auto cell = chooser->table()->cellForRowAtIndexPath({0, 3});
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(cell->selectionStyle(), UXTableViewCellSelectionStyle::Default);
    EXPECT_TRUE(cell->tintColor()->isEqual(*XKTZizaziTintColor()));

    // The daemon (or another page) changes the album: the visible check marks follow.
    ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(PXAssetCollection::localIdentifierWithUUID("B"));
    runUntilIdle();
    EXPECT_EQ(titles(*chooser), (std::vector<std::string>{"Favorites", "All Photos", "Recents", "Trip", "Birds ✓"}));
    chooser->viewDidDisappear(false);
    // With nothing stored the favourites are the synced album again, yet the mark stays on Birds
    // below, because the page stopped observing when it disappeared.
    ZIVAPreference::syncedAlbumIdentifierPreference()->removeValue();  // favourites by default, but no observer now
    runUntilIdle();
    EXPECT_EQ(titles(*chooser).back(), "Birds ✓");
}

TEST_F(ZIVAZizaziSettingsTest, ThePaneFollowsTheSyncedAlbumOnlyWhileVisible) {
    PXPhotoLibraryTesting::addCollection("F", Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites");
    // Nothing has been stored, so the title comes from the favourites album.
    EXPECT_EQ(pane->albumTitle(nullptr), KQValue("Favorites"));
    EXPECT_TRUE(log().contains("title is Favorites"));
    EXPECT_FALSE(pane->syncedAlbumObserver());
    pane->viewWillAppear(false);
    auto observer = pane->syncedAlbumObserver();
    ASSERT_TRUE(observer);
    pane->viewWillAppear(false);
    // The same observer object has to survive a repeated appearance; a replacement would also be
    // non-null, so the pointers are compared.
    EXPECT_EQ(pane->syncedAlbumObserver(), observer);
    pane->viewDidDisappear(false);
    EXPECT_FALSE(pane->syncedAlbumObserver());
}

// The album holds 45 assets: 40 visible images, 3 hidden images and 2 videos. Only the first 40
// may count.
TEST_F(ZIVAZizaziSettingsTest, SpaceEstimatesCountVisibleImagesUpToTheLimit) {
    photos("i", 40);
    photos("h", 3, true);
    photos("v", 2, false, PXAssetMediaType::Video);
    std::vector<std::string> all = uuids("i", 40);
    for (const auto& more : {uuids("h", 3), uuids("v", 2)}) all.insert(all.end(), more.begin(), more.end());
    std::string id = PXPhotoLibraryTesting::addCollection("A", Type::Album, 2, "Forty", all);
    // addCollection returns just an identifier, so the collection is fetched by it to get the
    // object the functions take.
    auto album = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({id}, nullptr)->at<PXAssetCollection>(0);
    EXPECT_EQ(_ziva_albumCount(album), 40u);
    struct Case {
        PXAssetCollectionRef album;
        uint64_t limit, count, bytes;
    };
    // The limit decides in the first case (25 × 153,600 = 3,840,000), the album's size in the
    // second (40 × 153,600 = 6,144,000), and a missing album gives zeros.
    for (const auto& c : std::vector<Case>{{album, 25, 25, 3840000}, {album, 500, 40, 6144000}, {nullptr, 25, 0, 0}}) {
        // Starts from 99 so that the zeros expected for a missing album must really have been
        // written.
        uint64_t count = 99, bytes = 99;
        _estimateSpace(c.album, c.limit, &count, &bytes);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(bytes, c.bytes);
        _estimateSpace(c.album, c.limit, nullptr, &bytes);  // either output may be left out
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(ZIVAZizaziSettingsTest, SettingsModeOneShowsNoAlbumOrAmountRows) {
    // Two groups with one row each make four.
    EXPECT_EQ(pane->applicationGroupSpecifiers()->size(), 4u);
    EXPECT_TRUE(has(*pane, "PHOTOS_APP_SECTION"));
    EXPECT_EQ(footer(*pane, "PHOTOS_APP_SECTION"), "Photos from this album are kept on the watch.");
    pane->setSettingsMode(1);
    // Needed after the mode change, because the four rows built above are cached and would be
    // returned again.
    pane->reloadSpecifiers();
    EXPECT_TRUE(pane->applicationGroupSpecifiers()->empty());
    EXPECT_FALSE(has(*pane, "Synced Album"));
    // "2" is the identifier of the amount group.
    EXPECT_FALSE(has(*pane, "2"));
}

TEST_F(ZIVAZizaziSettingsTest, TheThemeIsInstalledOnceAndPassesOnWhatItDoesNotAnswer) {
    // Creating a chooser is enough to install the theme; the result is not kept.
    ZIVAZizaziAlbumChooser::init();
    auto theme = ZIVAZizaziInterfaceTheme::sharedInstance();
    EXPECT_EQ(XQInterfaceManager::currentTheme(), theme);
    auto original = theme->underlyingTheme();
    ASSERT_TRUE(original);
    EXPECT_NE(original, theme);
    // If the second chooser repeated the installation, the shared theme would be remembered as its
    // own underlying theme and forwarded calls would never end.
    ZIVAZizaziAlbumChooser::init();  // once per process
    EXPECT_EQ(theme->underlyingTheme(), original);
    // Two null colours do not count as the same, so a theme that answers nothing fails here.
    auto same = [](const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); };
    EXPECT_TRUE(same(theme->albumListBackgroundColor(), XKTBackgroundColor()));
    EXPECT_EQ(theme->emptyPlaceholderStyle(), 0);
    EXPECT_EQ(theme->photoCollectionViewBackgroundColorValue(), 0);
    EXPECT_EQ(theme->albumListRowHeight(), original->albumListRowHeight());
    auto label = UXLabel::initWithFrame(GRRect());
    // Asks for an opaque label on purpose: the background is expected to be clear all the same.
    theme->configureAlbumListSubtitleLabelAsOpaque(*label, true);
    EXPECT_TRUE(same(label->textColor(), XKTDetailTextColor()));
    EXPECT_TRUE(same(label->backgroundColor(), UXColor::clearColor()));
    auto decoration = XQStackViewPhotoDecoration::init();
    // The border colour is this theme's own answer, while the clear background shows that the
    // underlying theme was applied to the same decoration too.
    theme->configureAlbumListStackViewPhonePhotoDecoration(*decoration);
    EXPECT_TRUE(same(decoration->borderColor(), XKTSeparatorColor()));
    EXPECT_TRUE(same(decoration->backgroundColor(), UXColor::clearColor()));  // the underlying theme's part
}

}  // namespace
