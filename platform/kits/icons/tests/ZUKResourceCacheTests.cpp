/*
 * Checks the icon cache on disk and the drawing of the icons that fill it. The cache tests store
 * short byte strings under two pairing stores, because the cache never looks inside the data. The
 * drawing test decodes the produced files and looks at single pixels.
 */
#include "platform/kits/icons/ZUKResourceCache.h"

#include <cstring>

#include "platform/fs/KQBitmapFile.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZUKResourceCacheTest : public KQTestEnvironment {
protected:
    std::shared_ptr<ZUKResourceCache> cache = ZUKResourceCache::sharedInstance();
    const std::string storeA = "/var/owner/Library/DeviceRegistry/A";
    const std::string storeB = "/var/owner/Library/DeviceRegistry/B";
};

TEST_F(ZUKResourceCacheTest, IconsAreKeptPerPairingVariantAndAppUntilThePairingIsInvalidated) {
    // The two values differ in length and content, so a mix-up of variant or pairing shows as a
    // wrong result.
    const KQData one{1, 2, 3}, two{4, 5};
    ASSERT_TRUE(cache->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(one, 47, "com.x.app", storeA));
    ASSERT_TRUE(cache->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(two, 48, "com.x.app", storeA));
    ASSERT_TRUE(cache->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(two, 47, "com.x.app", storeB));
    EXPECT_EQ(cache->iconForIconVariantInBundleIDWithPairedDeviceStorePath(47, "com.x.app", storeA), one);
    EXPECT_EQ(cache->iconForIconVariantInBundleIDWithPairedDeviceStorePath(48, "com.x.app", storeA), two);
    EXPECT_FALSE(cache->iconForIconVariantInBundleIDWithPairedDeviceStorePath(47, "com.x.other", storeA));
    // The icons live inside the pairing's icon folder, so removing that folder drops them.
    EXPECT_TRUE(fileExists(storeA + "/" + ZUKPairingFolderName + "/Icons"));

    // Only store A is dropped; the icon of the same app and variant in store B must survive.
    cache->invalidatePairedDevice(storeA);
    EXPECT_FALSE(cache->iconForIconVariantInBundleIDWithPairedDeviceStorePath(47, "com.x.app", storeA));
    EXPECT_EQ(cache->iconForIconVariantInBundleIDWithPairedDeviceStorePath(47, "com.x.app", storeB), two);
}

TEST_F(ZUKResourceCacheTest, BundleIDsThatCouldLeaveTheFolderAreRefusedAndLogged) {
    struct Case {
        const char* bundleID;
        bool valid;
    } cases[] = {
        {"com.x.app", true}, {"com.x-y.App_2", true}, {"single", true},   {"", false},
        {"..", false},       {".", false},           {"com..x", false},  {".com.x", false},
        {"com.x.", false},   {"../etc", false},      {"com/x", false},   {"com.x\nlog", false},
        {"com.x y", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZUKIsValidBundleID(c.bundleID), c.valid) << c.bundleID;
        // The setter must agree with the validator for each ID. The data is not empty, so a
        // refusal can only come from the ID.
        EXPECT_EQ(cache->setIconForIconVariantInBundleIDWithPairedDeviceStorePath({1}, 47, c.bundleID, storeA), c.valid)
            << c.bundleID;
    }
    // One character over the limit of 255, though each character is allowed.
    EXPECT_FALSE(ZUKIsValidBundleID(std::string(256, 'a')));
    EXPECT_TRUE(log().contains("invalid bundle ID ../etc, icon skipped"));
    EXPECT_FALSE(fileExists("/var/owner/Library/DeviceRegistry/etc-47.icon"));
}

TEST_F(ZUKResourceCacheTest, EachAppAndVariantRendersAsABitmapFileAndNothingWithoutARecord) {
    KQApplicationRecord record;
    record.applicationIdentifier = "com.x.app";
    auto two = VeskaIconFerry::iconDataForBundleIDVariantProxy("com.x.app", 47, record);
    auto three = VeskaIconFerry::iconDataForBundleIDVariantProxy("com.x.app", 48, record);
    ASSERT_TRUE(two && three);
    auto small = KQBitmapFromFileData(two->data(), two->size());
    auto large = KQBitmapFromFileData(three->data(), three->size());
    ASSERT_TRUE(small && large);
    // An icon is 29 points wide: 58 pixels at 2x and 87 at 3x.
    EXPECT_EQ(small->width, 58u);
    EXPECT_EQ(small->scale, 2.0);
    EXPECT_EQ(large->width, 87u);
    // Drawn, not blank: the centre holds the glyph, the corner stays clear.
    auto pixel = [](const KQBitmap& b, uint32_t x, uint32_t y) {
        uint32_t p;
        // Rows follow each other without padding, four bytes a pixel: (29, 29) in the 58-pixel
        // icon starts at byte (29 * 58 + 29) * 4 = 6844. memcpy reads the word without asking for
        // an aligned address.
        std::memcpy(&p, &b.pixels[(size_t(y) * b.width + x) * 4], 4);
        return p;
    };
    // The top eight bits of the word are the pixel's alpha; 0 is fully clear.
    EXPECT_EQ(pixel(*small, 0, 0) >> 24, 0u);
    EXPECT_GT(pixel(*small, 29, 29) >> 24, 0u);

    // Only the identifier changes, so any difference in the bytes comes from it.
    KQApplicationRecord other = record;
    other.applicationIdentifier = "com.x.other";
    auto different = VeskaIconFerry::iconDataForBundleIDVariantProxy("com.x.other", 47, other);
    ASSERT_TRUE(different);
    EXPECT_NE(*different, *two);

    EXPECT_FALSE(VeskaIconFerry::iconDataForBundleIDVariantProxy("com.x.app", 47, std::nullopt));
    // Variant 3 has no size, so even a valid record gives nothing.
    EXPECT_FALSE(VeskaIconFerry::iconDataForBundleIDVariantProxy("com.x.app", 3, record));
    EXPECT_EQ(VeskaIconFerry::zukIconVariants(), (std::vector<int32_t>{47, 48}));
}

}  // namespace
