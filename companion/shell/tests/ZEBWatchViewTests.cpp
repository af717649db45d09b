/*
 * Checks which picture a watch view puts on its screen, how its screen style sets the layer's
 * compositing filter, and which size it reports. Every face is one solid colour, so a single pixel
 * read back tells which source won: a snapshot, a cached face or a file on disk. Customisable
 * watches go through a replaced snapshot source, while the others read face files that the test
 * writes under its own root before it makes a view.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "companion/shell/ZEBWatchView.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayer.h"

namespace {

std::shared_ptr<const KQBitmap> solid(uint32_t argb, uint32_t side = 8) {
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = side;
    // Four bytes a pixel, so the default side of 8 gives 8 * 8 * 4 = 256 bytes.
    bitmap->pixels.resize(size_t(side) * side * 4);
    for (size_t i = 0; i < size_t(side) * side; ++i) std::memcpy(bitmap->pixels.data() + i * 4, &argb, 4);
    return bitmap;
}

// The first pixel of the face on the screen, 0 when there is none.
uint32_t screenPixel(const ZEBWatchView& view) {
    auto image = view.watchScreenImageView()->image();
    // The colours used here all have alpha ff, so 0 can't be mistaken for a face.
    if (!image || !image->bitmap() || image->bitmap()->pixels.size() < 4) return 0;
    uint32_t pixel;
    std::memcpy(&pixel, image->bitmap()->pixels.data(), 4);
    return pixel;
}

class ZEBWatchViewTests : public KQTestEnvironment {
protected:
    // The capability is what sends a view down the snapshot route. Without a store the path
    // property is left out altogether, not set empty. The random default pairing ID keeps watches
    // apart in the screen cache; pass one explicitly to make two devices count as the same watch.
    VXPairedDeviceRegistry::DeviceRef watch(bool customisable, std::optional<std::string> store = std::nullopt,
                                            KQUUID pairingID = KQUUID::random()) {
        KQDictionary properties{{VXDevicePropertyPairingID, KQValue(pairingID)},
                                {VXDevicePropertyProductType, std::string("Wrist63,12")}};
        if (customisable) properties.set(VXDevicePropertyCapabilities, KQArray{std::string(XKTQELCustomizationCapabilityUUID)});
        if (store) properties.set(VXDevicePropertyLocalPairingDataStorePath, *store);
        return VXDevice::initWithProperties(properties);
    }
    void writeFace(const std::string& path, uint32_t argb) {
        auto bytes = KQBitmapFileData(*solid(argb));
        writeFile(path, KQData(bytes.begin(), bytes.end()));
    }
};

TEST_F(ZEBWatchViewTests, ACustomisableWatchShowsItsSnapshotAndItsCacheEntryByPairingIDAndStyle) {
    const KQUUID pairingID = KQUUID::random();
    // The source captures this by reference, so clearing it later changes what views made after
    // that receive.
    std::shared_ptr<const KQBitmap> answer = solid(0xff00ff00);
    std::function<void(std::shared_ptr<const KQBitmap>)> later;
    QELFaceSnapshotTesting::setSource([&](const KQUUID&, auto push) {
        // Overwritten on each request, so by the end it pushes to the last view that asked,
        // otherStyle.
        later = push;
        return answer;
    });

    auto live = ZEBWatchView::initWithStyle(1);
    live->setAssociatedDevice(watch(true, std::nullopt, pairingID));
    ASSERT_TRUE(live->snapshotProvider());
    EXPECT_EQ(screenPixel(*live), 0xff00ff00u);
    // The size follows the view, although the bitmap handed in is only 8 by 8 pixels.
    EXPECT_EQ(live->watchScreenImageView()->image()->size(), live->screenImageSize());
    EXPECT_TRUE(ZEBWatchView::_screenCache().objectForKey(pairingID.UUIDString() + ".1"));

    // No snapshot yet: the cached face for the same watch and style, none for another style.
    answer = nullptr;
    auto sameStyle = ZEBWatchView::initWithStyle(1);
    // A new device object with the same pairing ID: the cache goes by the ID, not by the object.
    sameStyle->setAssociatedDevice(watch(true, std::nullopt, pairingID));
    EXPECT_EQ(screenPixel(*sameStyle), 0xff00ff00u);
    auto otherStyle = ZEBWatchView::initWithStyle(2);
    otherStyle->setAssociatedDevice(watch(true, std::nullopt, pairingID));
    EXPECT_FALSE(otherStyle->watchScreenImageView()->image());

    // A later snapshot reaches the face through the main queue.
    ASSERT_TRUE(later);
    later(solid(0xff0000ff));
    EXPECT_FALSE(otherStyle->watchScreenImageView()->image());
    runUntilIdle();
    EXPECT_EQ(screenPixel(*otherStyle), 0xff0000ffu);
}

TEST_F(ZEBWatchViewTests, OtherWatchesShowTheFirstActiveFaceFileAndAnExplicitPathWins) {
    const std::string store = pathUnderRoot("/var/pairings/one");
    // Written first but not expected to win: '-' sorts before '@', so ActiveWatchFace-b.png is
    // listed ahead of it. The two blue files contain the name without starting with it, and
    // AActiveWatchFace.png would come first if a match anywhere were enough.
    writeFace(store + "/ActiveWatchFace@2x.png", 0xffff0000);
    writeFace(store + "/ActiveWatchFace-b.png", 0xff00ff00);
    writeFace(store + "/AActiveWatchFace.png", 0xff0000ff);
    writeFace(store + "/xActiveWatchFace.png", 0xff0000ff);
    const std::string chosen = pathUnderRoot("/var/pairings/chosen.png");
    writeFace(chosen, 0xff123456);
    // Makes the folder exist with a picture in it, so that case fails on the name and not on a
    // missing folder.
    writeFace(pathUnderRoot("/var/pairings/none/Other.png"), 0xff0000ff);

    struct Case {
        const char* name;
        bool hasWatch;
        std::optional<std::string> store, file;
        uint32_t pixel;  // 0: no face
    };
    // The missing explicit file is paired with a store that has usable faces and still expects 0:
    // there is no fall back to the store.
    const Case cases[] = {
        {"first ActiveWatchFace entry in listing order", true, store, std::nullopt, 0xff00ff00},
        {"explicit file over the store", true, store, chosen, 0xff123456},
        {"explicit file without a watch", false, std::nullopt, chosen, 0xff123456},
        {"missing explicit file", true, store, pathUnderRoot("/var/pairings/missing.png"), 0},
        {"no matching entry", true, pathUnderRoot("/var/pairings/none"), std::nullopt, 0},
        {"no store path", true, std::nullopt, std::nullopt, 0},
        {"nothing", false, std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = ZEBWatchView::initWithStyle(0);
        // Set before the device, so a watch arriving afterwards must not replace the chosen file
        // with a face from its store.
        view->setWatchFaceFilePath(c.file);
        if (c.hasWatch) view->setAssociatedDevice(watch(false, c.store));
        EXPECT_FALSE(view->snapshotProvider());
        EXPECT_EQ(screenPixel(*view), c.pixel);
    }
}

TEST_F(ZEBWatchViewTests, ScreenStyleSetsTheMultiplyFilterAndAnUnchangedValueLeavesTheLayer) {
    auto view = ZEBWatchView::initWithStyle(0);
    const auto& layer = view->watchScreenImageView()->layer();
    EXPECT_FALSE(layer->compositingFilter());
    view->setScreenStyle(1);
    EXPECT_EQ(layer->compositingFilter(), std::optional<std::string>(UXCompositingFilterMultiplyBlendMode));
    // A marker put in behind the view's back: if setting style 1 again wrote to the layer, it
    // would be lost.
    layer->setCompositingFilter(std::string("probe"));
    view->setScreenStyle(1);
    EXPECT_EQ(layer->compositingFilter(), std::optional<std::string>("probe"));
    view->setScreenStyle(0);
    EXPECT_FALSE(layer->compositingFilter());
    // A face update applies the style again.
    view->setScreenStyle(1);
    // The view still holds style 1, so setting it again would change nothing; the face update has
    // to restore the filter.
    layer->setCompositingFilter(std::nullopt);
    view->updateWatchFace();
    EXPECT_EQ(layer->compositingFilter(), std::optional<std::string>(UXCompositingFilterMultiplyBlendMode));
}

TEST_F(ZEBWatchViewTests, DeviceSizeFollowsTheWatchElseTheKitDefault) {
    auto view = ZEBWatchView::initWithStyle(0);
    EXPECT_EQ(view->deviceSize(), XKTDefaultVariantSize);
    view->setAssociatedDevice(watch(false));
    // Follows from the product type that watch() gives each device, so changing it there affects
    // this expectation.
    EXPECT_EQ(view->deviceSize(), XKTVariantSize::Large);
}

}  // namespace
