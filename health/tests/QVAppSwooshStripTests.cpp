// The apps strip and its items: the 20-item cap, equal lists, the price and
// installed rules, late artwork for a reused item, right-to-left and taps.

#include <gtest/gtest.h>

#include "health/ViewControllers/Sources/QVAppSwooshStripSource.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJStoreItemImages.h"
#include "platform/security/KQCrypto.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

// Base64 text that the artwork test decodes without checking the result, so it must stay valid.
// The same bytes are served for two different artworks.
const char kPixelPNG[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// Id 7 gives a record named "App 7". The artwork key is added only when an address is passed, as
// an array holding one dictionary.
KQDictionary app(int64_t id, const std::string& artwork = "") {
    KQDictionary record{{"id", id}, {"name", "App " + std::to_string(id)}};
    if (!artwork.empty()) record.set("artwork", KQArray{KQDictionary{{"url", artwork}}});
    return record;
}

class QVAppSwooshStripTest : public KQTestEnvironment {
protected:
    // The callback keeps the bare pointer, so the vector passed in must outlive the last tap on
    // the strip. Without one, taps are accepted and dropped.
    std::shared_ptr<QVAppSwooshStrip> makeStrip(std::vector<int64_t>* selected = nullptr) {
        return QVAppSwooshStrip::initWithDisplayModeIconSize(1, {60, 60}, [selected](int64_t id) {
            if (selected) selected->push_back(id);
        });
    }
    // Asks the data source for the cell directly, with no layout pass. The cast gives null for a
    // cell of another class.
    std::shared_ptr<QVAppCollectionViewCell> item(QVAppSwooshStrip& strip, int64_t index) {
        auto& source = *strip.source();
        return std::dynamic_pointer_cast<QVAppCollectionViewCell>(
            source.collectionViewCellForItemAtIndexPath(*source.collectionView(), UXIndexPath::indexPathForItemInSection(index, 0)));
    }
};

TEST_F(QVAppSwooshStripTest, AtMostTwentyItemsAndAnEqualListDoesNotReload) {
    auto strip = makeStrip();
    EXPECT_FALSE(strip->source()->collectionView()->showsHorizontalScrollIndicator());
    EXPECT_FALSE(strip->source()->collectionView()->showsVerticalScrollIndicator());
    std::vector<KQDictionary> apps;
    for (int64_t id = 1; id <= 25; ++id) apps.push_back(app(id));
    EXPECT_TRUE(strip->setItems(apps));
    EXPECT_EQ(strip->items().size(), 20u);
    EXPECT_EQ(strip->source()->collectionViewNumberOfItemsInSection(*strip->source()->collectionView(), 0), 20);
    // Read after the first list is in, so a difference below can only come from handing in the
    // equal one.
    const int reloads = strip->source()->collectionView()->_reloadCount();
    const std::vector<KQDictionary> first(strip->items());
    EXPECT_FALSE(strip->setItems(first));
    EXPECT_EQ(strip->source()->collectionView()->_reloadCount(), reloads);
    EXPECT_FALSE(strip->source()->collectionView()->_lastScrolledItem());

    // The direction belongs to the whole application, so it is set just around the call and put
    // back before the check. A new list now scrolls to item 0, where left to right nothing was
    // scrolled.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    EXPECT_TRUE(strip->setItems({app(7), app(8)}));
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    EXPECT_EQ(strip->source()->collectionView()->_lastScrolledItem(), UXIndexPath::indexPathForItemInSection(0, 0));
}

TEST_F(QVAppSwooshStripTest, TheItemShowsItsPriceOrThatItIsInstalledAndReuseClearsIt) {
    auto cell = QVAppCollectionViewCell::init();
    EXPECT_EQ(cell->icon()->contentMode(), UXViewContentMode::ScaleAspectFit) << "artwork of any shape is not stretched";
    EXPECT_EQ(cell->iconTopConstant(), 16);
    EXPECT_EQ(cell->priceLabelToBottomConstant(), 0);
    cell->setDisplayMode(0);
    EXPECT_EQ(cell->iconTopConstant(), 8);
    // With a 60-point icon, mode 1 adds 74 points and mode 0 adds 50. Of the 24 between them, 8
    // are the top constant's 16 against 8.
    EXPECT_EQ(QVAppCollectionViewCell::heightWithIconSizeDisplayMode({60, 60}, 1), 134);
    EXPECT_EQ(QVAppCollectionViewCell::heightWithIconSizeDisplayMode({60, 60}, 0), 110);

    // The free offer has a formatted price too; its number, 0, is what keeps "Free" off the price
    // label.
    const KQDictionary offer{{"price", 1.99}, {"formattedPrice", "$1.99"}}, free{{"price", 0}, {"formattedPrice", "Free"}};
    struct Case {
        KQDictionary record;
        std::string price;
    } cases[] = {
        {{{"name", "Paid"}, {"offers", KQArray{offer}}}, "$1.99"},
        {{{"name", "Free"}, {"offers", KQArray{free}}}, ""},
        {{{"name", "Mine"}, {"offers", KQArray{offer}}, {"AppTableViewCellIsInstalledKey", true}}, "Installed"},
    };
    // One cell goes through the cases in order, so the second also shows that "$1.99" is cleared,
    // and the third that the installed flag wins over a paid offer.
    for (const auto& c : cases) {
        cell->setStoreData(c.record);
        EXPECT_EQ(cell->titleLabel()->text(), c.record.get("name").stringValue());
        EXPECT_EQ(cell->priceLabel()->text().value_or(""), c.price);
    }
    cell->setImageAnimated(XJAppImageManagerDefaultAppIcon(), false);
    EXPECT_EQ(cell->icon()->alpha(), 1);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->storeData());
    EXPECT_FALSE(cell->icon()->image());
    EXPECT_EQ(cell->icon()->alpha(), 0);
    EXPECT_FALSE(cell->titleLabel()->text());
}

TEST_F(QVAppSwooshStripTest, ItemsShowTheDefaultIconUntilTheirArtworkAndALateOneForAReusedItemIsDropped) {
    const std::vector<uint8_t> png = *KQCrypto::base64Decode(kPixelPNG);
    // The images are registered under names ending in png while the records end in {f}, so they
    // are found only if the cell fills that placeholder with png.
    XJHealthInterfaceTesting::setAppImageDataForURL("https://img.example/1.png", png);
    XJHealthInterfaceTesting::setAppImageDataForURL("https://img.example/2.png", png);
    auto strip = makeStrip();
    strip->setItems({app(1, "https://img.example/1.{f}"), app(2, "https://img.example/2.{f}"), app(3, "http://img.example/3.{f}")});
    auto cell = item(*strip, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->icon()->image(), XJAppImageManagerDefaultAppIcon());
    runUntilIdle();
    // A missing image would also differ from the default icon, hence the second check.
    EXPECT_NE(cell->icon()->image(), XJAppImageManagerDefaultAppIcon());
    EXPECT_TRUE(cell->icon()->image());

    // The same cell asked for item 0, then at once reused for item 1 before item 0's artwork comes.
    auto reused = item(*strip, 0);
    // This must come before the loop runs again. Record 9 has no artwork and setStoreData alone
    // sets no default icon, so an image found afterwards could only be item 0's.
    reused->prepareForReuse();
    reused->setStoreData(app(9));
    runUntilIdle();
    EXPECT_FALSE(reused->icon()->image());
    // Plain http artwork is never fetched.
    item(*strip, 2);
    runUntilIdle();
    for (const auto& url : XJHealthInterfaceTesting::appImageURLsLoaded()) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST_F(QVAppSwooshStripTest, ATapAsksForTheStorePageOfThatApp) {
    std::vector<int64_t> selected;
    auto strip = makeStrip(&selected);
    strip->setItems({app(11), app(12)});
    auto& source = *strip->source();
    source.collectionViewDidSelectItemAtIndexPath(*source.collectionView(), UXIndexPath::indexPathForItemInSection(1, 0));
    // Index 5 lies past the two items and must be ignored, so the list holds 12 alone, from index
    // 1.
    source.collectionViewDidSelectItemAtIndexPath(*source.collectionView(), UXIndexPath::indexPathForItemInSection(5, 0));
    EXPECT_EQ(selected, (std::vector<int64_t>{12}));
}

}  // namespace
