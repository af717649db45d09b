/*
 * Exercises the image side of passes: cutting transparent borders, scaling images to a screen,
 * swapping the logo, and carrying changed image sets into an archive. It also covers picking a
 * usable barcode from a manifest and tying payment applications to secure elements. Images are
 * generated as PNG data and compared by pixel size, so no image files are needed. Archive tests
 * build a pass over an in-memory accessor, edit a loaded image set and read the archive back,
 * which shows whether the set's bytes or the accessor's were used.
 */
#include <gtest/gtest.h>

#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKImage.h"
#include "platform/kits/passes/QKImageTesting.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/plist/KQJSON.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Size = std::optional<std::pair<uint32_t, uint32_t>>;

class QKImageTest : public KQTestEnvironment {};

TEST_F(QKImageTest, CroppingKeepsTheSmallestRectangleWithVisiblePixels) {
    // Turns the cropped image back into PNG data to measure its pixels; a null image becomes
    // nullopt, so "no result" can be compared like a size.
    auto crop = [](const KQData& png) -> Size {
        auto image = UXImage::imageWithDataScale(png, 1);
        UXImageRef cropped = QAFCreateImageByCroppingTransparentPadding(image, 1.0);
        if (!cropped) return std::nullopt;
        return QKTestPNGPixelSize(UXImagePNGRepresentation(cropped));
    };
    // The last four numbers are the left, top, right and bottom edges of the visible area, with
    // right and bottom exclusive: 25 - 5 = 20 wide and 12 - 10 = 2 high.
    EXPECT_EQ(crop(QKTestPNG(40, 30, 5, 10, 25, 12)), (Size{{20, 2}}));
    EXPECT_EQ(crop(QKTestPNG(40, 30)), (Size{{40, 30}}));  // nothing to cut
    EXPECT_EQ(crop(QKTestPNG(40, 30, 0, 0, 0, 0)), std::nullopt);  // transparent throughout
    EXPECT_FALSE(QAFCreateImageByCroppingTransparentPadding(nullptr, 1.0));
}

TEST_F(QKImageTest, ResizingFitsImagesLargerThanTheScreenAndLeavesTheRest) {
    // The screen is in points and the expected size in pixels, with the scale taken from the file
    // name. For 100x400 the height decides: 170 / 400 = 0.425, and a width of 42.5 comes out as
    // 42. For 200x400 at @2x the image is 100x200 points, the factor is 0.85, and 85x170 points
    // give 170x340 pixels.
    struct Case {
        const char* name;
        std::pair<uint32_t, uint32_t> pixels;
        GRSize screen;
        Size expected;
    } cases[] = {
        {"logo.png", {400, 200}, {156, 170}, {{156, 78}}},
        {"logo.png", {100, 400}, {156, 170}, {{42, 170}}},
        {"notification@2x.png", {300, 300}, {156, 170}, {{300, 300}}},  // 150 points: fits
        {"notification@2x.png", {200, 400}, {156, 170}, {{170, 340}}},
        {"logo.png", {400, 200}, {0, 100}, {{200, 100}}},  // a side of 0 does not limit
        {"logo.png", {400, 200}, {0, 0}, {{400, 200}}},
    };
    for (const auto& c : cases) {
        auto set = QKImageSet::initWithType(QKImageSetTypeNotification, {{c.name, QKTestPNG(c.pixels.first, c.pixels.second)}});
        set->resizeWithScreenSize(c.screen);
        EXPECT_EQ(QKTestPNGPixelSize(set->images().at(c.name)), c.expected) << c.name << " " << c.pixels.first;
    }
    // Bytes that are no PNG image stay as they are.
    auto set = QKImageSet::initWithType(QKImageSetTypeNotification, {{"logo.png", {1, 2, 3}}});
    set->resizeWithScreenSize({10, 10});
    EXPECT_EQ(set->images().at("logo.png"), (KQData{1, 2, 3}));
}

TEST_F(QKImageTest, TheLogoIsReadAndReplacedInItsOwnFile) {
    auto set = QKImageSet::initWithType(QKImageSetTypeNotification,
                                        {{"logo-watch.png", QKTestPNG(8, 8)}, {"notification.png", QKTestPNG(4, 4)}});
    auto logo = set->logo();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->pixelWidth(), 8u);
    // The new logo replaces the bytes under the existing name "logo-watch.png"; no second entry is
    // made, and the other image is untouched.
    set->setLogo(QKImage::imageWithDataScale(QKTestPNG(2, 3), 1));
    EXPECT_EQ(QKTestPNGPixelSize(set->images().at("logo-watch.png")), (Size{{2, 3}}));
    EXPECT_EQ(QKTestPNGPixelSize(set->images().at("notification.png")), (Size{{4, 4}}));
    // Without a logo file: no logo, and setting one adds nothing.
    auto none = QKImageSet::initWithType(QKImageSetTypeNotification, {{"notification.png", {1}}});
    EXPECT_FALSE(none->logo());
    none->setLogo(logo);
    EXPECT_EQ(none->images().size(), 1u);
}

TEST_F(QKImageTest, ALoadedSetThatChangedGoesIntoTheArchiveButNotIntoTheManifestHash) {
    auto pass = QKPass::init();
    pass->uniqueID = "P";
    pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"logo.png", {1}}, {"strip.png", {2}}}));
    // Taken before the edit, so that the pass and its copy can both be held against the unedited
    // state.
    const KQData hash = pass->manifestHash();
    pass->imageSetLoadedIfNeeded(QKImageSetTypeNotification)->setImageDataForName("logo.png", {9});
    EXPECT_EQ(pass->imageSetLoadedIfNeeded(QKImageSetTypeNotification)->images().at("logo.png"), (KQData{9}));
    auto copy = pass->copyPass();
    for (const auto& p : {pass, copy}) {
        auto back = QKPass::passWithArchiveData(p->archiveData());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back->dataAccessor()->dataForFileNamed("logo.png"), (KQData{9}));
        // This file was not edited, so its bytes still have to reach the archive from the
        // accessor.
        EXPECT_EQ(*back->dataAccessor()->dataForFileNamed("strip.png"), (KQData{2}));
        EXPECT_EQ(p->manifestHash(), hash);
    }
    // A copy's sets are its own.
    copy->imageSetLoadedIfNeeded(QKImageSetTypeNotification)->setImageDataForName("logo.png", {7});
    EXPECT_EQ(pass->imageSetLoadedIfNeeded(QKImageSetTypeNotification)->images().at("logo.png"), (KQData{9}));
    // Flushed, the accessor's bytes come back.
    pass->flushLoadedImageSets();
    // Flushing discards edits made in loaded sets: the 9 is gone and the archive has the
    // accessor's 1 again. A change that must last has to be archived before the flush.
    EXPECT_EQ(*QKPass::passWithArchiveData(pass->archiveData())->dataAccessor()->dataForFileNamed("logo.png"), (KQData{1}));
}

TEST_F(QKImageTest, OnlyASupportedBarcodeReplacesAOneDimensionalOne) {
    auto accessor = [](KQArray barcodes) {
        KQDictionary manifest{{"uniqueID", "P"}, {"barcodes", barcodes}};
        return QKArchiveDataAccessor::initWithFiles({{QKPassManifestFileName, *KQJSON::dataWithValue(manifest)}});
    };
    auto code = [](int64_t format, const char* message) {
        return KQValue(KQDictionary{{"format", format}, {"message", message}});
    };
    // Format 4 is passed over although it comes first, and 2 is chosen although 1 follows it.
    auto found = QAFSupportedBarcodeFromDataAccessor(accessor({code(4, "a"), code(2, "b"), code(1, "c")}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->format, 2);
    EXPECT_EQ(found->message, "b");
    EXPECT_FALSE(QAFSupportedBarcodeFromDataAccessor(accessor({code(4, "a"), code(7, "z")})));
    EXPECT_FALSE(QAFSupportedBarcodeFromDataAccessor(QKArchiveDataAccessor::initWithFiles({})));
    EXPECT_FALSE(QAFSupportedBarcodeFromDataAccessor(nullptr));
}

TEST_F(QKImageTest, PaymentApplicationsAreMatchedToTheWatchsSecureElements) {
    auto pass = QKPaymentPass::init();
    const KQArray applications{KQDictionary{{"applicationIdentifier", "A1"}},
                               KQDictionary{{"applicationIdentifier", "A2"}, {"secureElementIdentifier", "SE-OTHER"}},
                               KQDictionary{{"applicationIdentifier", "A3"}, {"secureElementIdentifier", "SE-2"}}};
    pass->devicePaymentApplications = applications;
    // With no secure elements known, the list stays as it was; it is not emptied for lack of a
    // match.
    pass->updateDevicePaymentApplicationsWithSecureElementIdentifiers({});
    EXPECT_EQ(pass->devicePaymentApplications, applications);
    pass->updateDevicePaymentApplicationsWithSecureElementIdentifiers({"SE-1", "SE-2"});
    QAFIdentifyDevicePaymentApplicationsForPass(*pass, {"SE-1", "SE-2"});
    std::vector<std::pair<std::string, std::string>> got;
    for (const KQValue& app : pass->devicePaymentApplications)
        got.emplace_back(app.dictionaryValue()["applicationIdentifier"].stringValue(),
                         app.dictionaryValue()["secureElementIdentifier"].stringValue());
    // After both calls A1, which named no element, has the first one, SE-1. A2 names an element
    // that is not in the list and is dropped. A3 keeps its SE-2.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"A1", "SE-1"}, {"A3", "SE-2"}}));
}

}  // namespace
