// The face creation extension in process: what shared items become, the
// screens they lead to, cancelling and completing the request, decoding
// outside image data, the rebuild per device and the choice highlight.

#include <gtest/gtest.h>

#include <filesystem>

#include "face-extensions/DialForge/DialForge.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/graphics/GRImage.h"
#include "platform/graphics/GRPNG.h"
#include "platform/kits/facesinterface/QELCFacesInterface.h"
#include "platform/photosfaces/QELPhotosFaces.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXPNGWriter.h"

namespace {

// Three bytes a pixel, all 0x80, so the picture is one even grey: 64 × 48 pixels take 9216 bytes.
KQData rgb(size_t w, size_t h) { return KQData(w * h * 3, 0x80); }

// The encoded bytes are read after finalize(), once the single image has been added.
KQData jpeg(size_t w, size_t h) {
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    destination->addImage(GRImage::createWithRGBPixels(w, h, rgb(w, h)), {});
    destination->finalize();
    return destination->data();
}

KQData png(size_t w, size_t h) { return GRImagePNGData(*GRImage::createWithRGBPixels(w, h, rgb(w, h))); }

// Runs the extension inside the test process. start() builds a controller and a context around the
// given attachments, and the context's end handler writes the outcome into returnedItems or
// cancelError. The add handler from SetUp notes the style of an added face in `added`, so a test
// can follow a request from its shared items to its end without a face daemon.
class DialForgeTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The extension's classes are linked in: its bundle's texts stand in as the main bundle's.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_DIALFORGE_BUNDLE));
        added = std::make_shared<std::vector<int64_t>>();
        // Stands in for the add to a watch: it notes the face's style and reports success within
        // the same call. It captures the fixture, so it must be taken out before the fixture goes.
        QELCSetAddFaceHandlerForTesting([this](std::shared_ptr<QELFace> face, std::shared_ptr<ZLVDevice>,
                                               std::function<void(bool)> done) {
            added->push_back(face->faceStyle());
            done(true);
        });
        // The choice titles are made from these names, so "Create Photos Face" can be expected
        // without a daemon to ask.
        QELCSetFaceNamesForTesting({{22, "Photos"}, {23, "Kaleidoscope"}});
    }
    void TearDown() override {
        // The handler and the names are set through free functions and would outlast this test, so
        // both are reset here.
        QELCSetAddFaceHandlerForTesting(nullptr);
        QELCSetFaceNamesForTesting({});
        // Released while the environment still stands, so that the controller's destructor runs
        // before the base class takes the environment down.
        dial.reset();
        KQTestEnvironment::TearDown();
    }
    // Starts the extension on one item with these attachments; the view loads first unless told not to.
    void start(std::vector<std::shared_ptr<KQItemProvider>> attachments, bool loadViewFirst = true) {
        // Each call replaces the controller and the context, so a test may call start() in a loop.
        // returnedItems and cancelError keep their last values until a request ends again.
        dial = QELEDialForgeViewController::init();
        context = UXExtensionContext::init();
        // All attachments go into one extension item. A completed request therefore returns one
        // item, however many images were shared.
        context->setInputItems({UXExtensionItem::initWithAttachments(std::move(attachments))});
        // Both ways of ending a request arrive here: completing passes the returned items,
        // cancelling passes an error.
        context->setRequestEndedHandler([this](auto returned, KQErrorRef error) {
            // Without a returned list the count stays empty, which keeps "not completed" apart
            // from "completed with zero items".
            returnedItems = returned ? std::optional<size_t>(returned->size()) : std::nullopt;
            cancelError = error;
        });
        // Loaded assets are shown once the view exists. Skipping this step lets a test look at the
        // state in which the assets are there but the view is not.
        if (loadViewFirst) dial->loadViewIfNeeded();
        dial->beginRequestWithExtensionContext(context);
        waitForLoad();
    }
    // Waits in up to 200 short rounds for either assets or a screen other than the loading one.
    // Both conditions are needed: undecodable data leaves the assets empty although the chooser
    // appears, and a controller without its view keeps the loading screen although it has assets.
    // Running out of rounds is no failure here, so the caller must check what it got.
    void waitForLoad() {
        for (int i = 0; i < 200 && dial->assets().empty() && !loadedScreen(); ++i) runUntilQuiet(0.05);
        runUntilIdle();
    }
    // Looks at the bottom of the navigation stack, so a detail screen pushed on top does not
    // change the answer. An empty stack counts as not loaded.
    bool loadedScreen() const {
        return !dial->viewControllers().empty() &&
               !std::dynamic_pointer_cast<QELELoadingWatchFaceViewController>(dial->viewControllers().front());
    }
    // Needs a stack with at least one controller, since back() of an empty vector is undefined.
    std::shared_ptr<UXViewController> top() const { return dial->viewControllers().back(); }
    // Null when the top screen is not the chooser, for instance after a face's detail screen was
    // pushed. Callers use that null as an answer too.
    std::shared_ptr<QELEChooseWatchFaceViewController> chooser() const {
        auto c = std::dynamic_pointer_cast<QELEChooseWatchFaceViewController>(top());
        if (c) c->loadViewIfNeeded();
        return c;
    }
    // The provider declares an image type whatever the bytes are, so broken data passes the type
    // check and reaches the decoder.
    static std::shared_ptr<KQItemProvider> data(KQData bytes) { return KQItemProvider::initWithData(std::move(bytes), kFTTypeImage); }

    std::shared_ptr<QELEDialForgeViewController> dial;
    std::shared_ptr<UXExtensionContext> context;
    // Empty until a request completes, then the number of extension items handed back.
    std::optional<size_t> returnedItems;
    KQErrorRef cancelError;
    std::shared_ptr<std::vector<int64_t>> added;
};

// Follows one shared image to the chooser and into the resource directory of each face, where the
// preview's files are read back from disk.
TEST_F(DialForgeTest, OneImageGivesTheChooserWithBothFacesPreviewingIt) {
    bool flushed = false;
    // The handler writes to a local variable, so it has to run before the test returns; the last
    // expectation proves that it did.
    QELTransactionCommitCoordinator::addCommitHandler([&flushed] { flushed = true; });
    // The second attachment is text and must be passed over. Were it counted as an asset, there
    // would be two, and the detail screen would open in place of the chooser.
    start({data(jpeg(64, 48)), KQItemProvider::initWithString("text", "public.text")});
    auto c = chooser();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->navigationItem()->title(), "Choose Watch Face");
    EXPECT_EQ(c->navigationItem()->backBarButtonItem()->title(), "Faces");
    ASSERT_EQ(c->choices().size(), 2u);
    EXPECT_EQ(c->choices()[0]->face()->faceStyle(), 22);
    EXPECT_EQ(c->choices()[1]->face()->faceStyle(), 23);
    for (const auto& choice : c->choices()) {
        ASSERT_TRUE(choice->face()->resourceDirectory()) << choice->face()->faceStyle();
        auto content = KQBundle::dictionaryWithContentsOfFile(*choice->face()->resourceDirectory() + "/Content.plist");
        ASSERT_TRUE(content);
        // One image, although the item carried two attachments.
        EXPECT_EQ(content->get("ImageCount").integerValue(), 1);
        // The preview holds the photo itself, in the photos faces' form.
        auto photos = QELPhotosReader::readerForResourceDirectory(choice->face()->resourceDirectory());
        ASSERT_TRUE(photos);
        ASSERT_EQ(photos->count(), 1u);
        auto source = GRImageSource::createWithData(
            *KQFileManager::defaultManager()->contentsAtPath(*choice->face()->resourceDirectory() + "/" +
                                                            photos->firstObject()->imageFile));
        ASSERT_TRUE(source);
        // The longest side, 64, is below QELEImageTargetSide (768), so the photo is stored at its
        // own size.
        EXPECT_EQ(source->pixelWidth(), 64u);
        EXPECT_EQ(source->pixelHeight(), 48u);
        // The user's picture and its lists rest under protection until the first unlock.
        for (const auto& entry : std::filesystem::directory_iterator(*choice->face()->resourceDirectory()))
            EXPECT_EQ(KQFileManager::defaultManager()->protectionClassOfItemAtPath(entry.path().string()),
                      std::optional<std::string>("completeUntilFirstUserAuthentication"))
                << entry.path();
    }
    // Slot mode 12 is QELECustomEditMode. Each face must come with its content option already
    // selected, and the two faces use different option classes.
    EXPECT_EQ(c->choices()[0]->face()->selectedOptionForCustomEditModeSlot(12, std::nullopt),
              std::optional<std::string>("QELPhotosContentEditOption:1"));
    EXPECT_EQ(c->choices()[1]->face()->selectedOptionForCustomEditModeSlot(12, std::nullopt),
              std::optional<std::string>("QELKaleidoscopeCustomAssetOption:1000"));
    EXPECT_TRUE(flushed);
}

// Two assets reach the limit in viewControllerWithAssets, so the chooser is skipped and the photos
// face's detail screen gets both images. One is a JPEG and the other a PNG, which covers both
// accepted formats.
TEST_F(DialForgeTest, TwoImagesOpenThePhotosDetailScreenAndAnAddCompletesWithTheInputItems) {
    start({data(jpeg(64, 48)), data(png(40, 30))});
    auto detail = std::dynamic_pointer_cast<QELCFaceDetailViewController>(top());
    ASSERT_TRUE(detail);
    // The detail screen has taken the place of the loading screen and is the root. There is
    // nothing to go back to, so it needs a left button of its own.
    EXPECT_EQ(dial->viewControllers().size(), 1u);
    EXPECT_EQ(detail->navigationItem()->title(), "Create Watch Face");
    EXPECT_EQ(detail->face()->faceStyle(), 22);
    EXPECT_EQ(detail->externalAssets().size(), 2u);
    ASSERT_TRUE(detail->navigationItem()->leftBarButtonItem());
    detail->loadViewIfNeeded();
    // The right button adds the face. The handler from SetUp answers with success, and the
    // controller then completes the request.
    detail->navigationItem()->rightBarButtonItem()->_tap();
    runUntilIdle();
    EXPECT_EQ(*added, std::vector<int64_t>{22});
    // Two images were shared, but they were attachments of one extension item, and the items are
    // what is returned.
    EXPECT_EQ(returnedItems, std::optional<size_t>(1));
    EXPECT_FALSE(cancelError);
}

// The face daemon's service, taking every call and never answering one.
struct SilentCollection : QELCollectionServer {
    // Counts the add calls that arrived; the other calls leave no trace.
    int adds = 0;
    void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string, std::optional<KQUUID>, std::optional<uint64_t>) override {}
    void setSelectedFaceUUID(std::optional<KQUUID>) override {}
    void setOrderedFaceUUIDs(KQArray) override {}
    void updateFaceForUUIDWithConfiguration(KQUUID, std::shared_ptr<QELFaceConfiguration>) override {}
    void updateFaceForUUIDWithResourceDirectory(KQUUID, std::optional<std::string>) override {}
    void upgradeFaceForUUID(std::shared_ptr<QELFace>, KQUUID) override {}
    void addFaceForUUID(std::shared_ptr<QELFace>, KQUUID) override { ++adds; }
    void removeFaceForUUID(KQUUID) override {}
    void resetCollection() override {}
    void flushUpdatesWithIdentifier(std::string) override {}
    // Drops the completion without calling it, so a caller that asks for names here gets no reply.
    void faceNamesForStylesCompletion(KQArray, std::function<void(KQDictionary)>) override {}
};
// Accepts each connection and exports the same SilentCollection on all of them, so `adds` is a
// total over every connection.
struct SilentAcceptor : KQQIPCListenerDelegate {
    std::shared_ptr<SilentCollection> server = std::make_shared<SilentCollection>();
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        // Interface and object are set before resume(), because calls can be delivered from then
        // on.
        connection->setExportedInterface(QELCollectionServerInterface());
        connection->setExportedObject(std::static_pointer_cast<QELCollectionServer>(server));
        connection->resume();
        // This reference keeps the connection object alive after the method returns, so that a
        // caller meets silence and not a closed connection.
        connections.push_back(connection);
        return true;
    }
};

// Plays an add against a service that takes the call and stays silent. The wait must end in a
// logged failure, with the request still open and the button usable again.
TEST_F(DialForgeTest, AnAddTheDaemonNeverAnswersFailsAfterTwentySecondsAndLeavesTheRequestOpen) {
    // Takes out the handler from SetUp, which would answer at once, so that the add travels to the
    // listener below.
    QELCSetAddFaceHandlerForTesting(nullptr);
    auto acceptor = std::make_shared<SilentAcceptor>();
    auto& daemon = acceptor->server;
    // Listens under the face daemon's own service name and must be running before Add is tapped,
    // or the call would find no one there.
    auto listener = KQQIPCListener::initWithServiceName(QELCollectionConnService);
    listener->setDelegate(acceptor);
    listener->resume();
    int addedNotices = 0;
    // Counts the notices of a successful add. The block refers to a local variable, so the
    // observer is removed before the test ends.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(QELCFaceDetailViewControllerDidAddFace, nullptr, nullptr,
                                                                         [&](const KQNotification&) { ++addedNotices; });
    start({data(jpeg(64, 48)), data(png(40, 30))});
    auto detail = std::dynamic_pointer_cast<QELCFaceDetailViewController>(top());
    ASSERT_TRUE(detail);
    detail->loadViewIfNeeded();
    auto add = detail->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(add->_tap());
    // Stops half a second short of the limit: the call has arrived, but no failure may be logged
    // yet.
    advance(19.5);
    EXPECT_EQ(daemon->adds, 1) << "the face reached the daemon";
    EXPECT_FALSE(log().contains("the face could not be added"));
    // A tap during the wait must not send a second call; the count stays at 1.
    add->_tap();
    advance(0.1);
    EXPECT_EQ(daemon->adds, 1) << "no second add while the first waits";
    // 19.5 + 0.1 + 0.5 makes 20.1 seconds since the first tap, just past the limit. Had the second
    // tap restarted the wait, only 0.6 seconds of it would be over and the log would still be
    // empty.
    advance(0.5);
    EXPECT_TRUE(log().contains("the face could not be added")) << "no answer is a failure";
    EXPECT_EQ(addedNotices, 0);
    EXPECT_FALSE(returnedItems) << "the request is neither completed";
    EXPECT_FALSE(cancelError) << "nor cancelled";
    // The failure must have ended the waiting state, so this tap sends a new call and the count
    // becomes 2.
    add->_tap();
    advance(0.1);
    EXPECT_EQ(daemon->adds, 2) << "Add can be tried again";
    // Lets the second add's twenty seconds run out as well, before the observer and the listener
    // are taken away.
    advance(21);
    KQNotificationCenter::defaultCenter().removeObserver(token);
    listener->invalidate();
}

TEST_F(DialForgeTest, ChoosingAFacePushesItsDetailScreenWithTheChoosersAssets) {
    start({data(jpeg(64, 48))});
    auto c = chooser();
    // Acts as a tap on the second choice, the kaleidoscope. The choice tells its delegate, the
    // chooser, which pushes the detail screen with its own list of assets.
    c->choices()[1]->_selected();
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<QELCFaceDetailViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->face()->faceStyle(), 23);
    EXPECT_EQ(detail->externalAssets().size(), 1u);
    EXPECT_EQ(detail->navigationItem()->title(), "Create Watch Face");
}

// Shares image data first and a library identifier second, so the order of the attachments cannot
// be what makes the library photo win.
TEST_F(DialForgeTest, LibraryIdentifiersWinOverImageData) {
    PXAssetProperties photo;
    photo.uuid = "5D1A2B3C-0000-4000-8000-000000000001";
    photo.imagePath = KQRoot::resolve("/tmp/library-photo.jpg");
    std::filesystem::create_directories(std::filesystem::path(*photo.imagePath).parent_path());
    // The photo's file has to exist before the asset is used, since the preview is transcoded from
    // it.
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(jpeg(80, 100), *photo.imagePath));
    PXPhotoLibraryTesting::addAsset(photo);
    // This provider has the same image type as the data beside it, but it carries a string, the
    // asset's local identifier, and leads to a PXAsset.
    start({data(jpeg(64, 48)), KQItemProvider::initWithString(PXAsset::localIdentifierWithUUID(photo.uuid), kFTTypeImage)});
    // The decoded image is left out and not added beside the asset, as a list holds either library
    // assets or images.
    ASSERT_EQ(dial->assets().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<const PXAsset>(dial->assets()[0]));
    auto content = KQBundle::dictionaryWithContentsOfFile(*chooser()->choices()[0]->face()->resourceDirectory() + "/Content.plist");
    // A library photo is counted under AssetCount, where an image handed over as data is counted
    // under ImageCount.
    EXPECT_EQ(content->get("AssetCount").integerValue(), 1);
    EXPECT_EQ(content->get("Editor").stringValue(), "QELCompanionCustomPhotosEditor");
    // The library photo is transcoded into the preview, which names the asset it came from.
    auto photos = QELPhotosReader::readerForResourceDirectory(chooser()->choices()[0]->face()->resourceDirectory());
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->count(), 1u);
    EXPECT_EQ(photos->firstObject()->localIdentifier, PXAsset::localIdentifierWithUUID(photo.uuid));
    EXPECT_TRUE(std::filesystem::exists(*chooser()->choices()[0]->face()->resourceDirectory() + "/" +
                                        photos->firstObject()->imageFile));
}

// Outside data: only JPEG and PNG that decode give an image; the rest gives
// none, and with nothing left the chooser shows an empty list.
TEST_F(DialForgeTest, DataThatIsNoImageGivesNoAssetAndLoadingStillEnds) {
    // No bytes at all, bytes that open like a JPEG and end at once, and the signature of a GIF
    // with nothing after it.
    const std::vector<KQData> cases{KQData(), KQData{0xFF, 0xD8, 0xFF, 0x00}, KQData{'G', 'I', 'F', '8', '9', 'a'}};
    for (const auto& bytes : cases) {
        start({data(bytes)});
        EXPECT_TRUE(dial->assets().empty());
        // An empty list is below two assets, so it leads to the chooser too. Loading has to end
        // there and not stay on the loading screen.
        auto c = chooser();
        ASSERT_TRUE(c) << bytes.size();
        ASSERT_EQ(c->choices().size(), 2u);
        // Both faces get a preview of the empty list.
        runUntilIdle();
        for (const auto& choice : c->choices()) EXPECT_TRUE(choice->face()->resourceDirectory()) << bytes.size();
    }
    // The log gathers over the whole loop: each of the three runs must report its empty list
    // exactly once.
    EXPECT_EQ(log().count(KQFormat("found assets: %@", KQArray())), cases.size());
    // The extension logs on the watch-face framework's handle of its domain, 24.
    bool onItsDomain = false;
    // One matching line is enough, and it must have both the subsystem and the message.
    for (const auto& line : log().lines("domain-24"))
        onItsDomain |= line.subsystem == "com.orvane.veskatimekit" &&
                       line.fullText.find("attachment data does not decode as an image") != std::string::npos;
    EXPECT_TRUE(onItsDomain);
}

TEST_F(DialForgeTest, AnImageObjectIsTakenAsItIsAndAProviderOfAnotherTypeIsSkipped) {
    auto image = GRImage::createWithRGBPixels(4, 4, rgb(4, 4));
    // The second provider holds a valid JPEG, so its declared type alone is the reason to skip it.
    start({KQItemProvider::initWithImage(image, kFTTypeImage), KQItemProvider::initWithData(jpeg(8, 8), "public.movie")});
    ASSERT_EQ(dial->assets().size(), 1u);
    // Compares pointers: the list holds the very object that was shared, not a copy or a newly
    // encoded image.
    EXPECT_EQ(dial->assets()[0], image);
}

// Checks the factor by itself, then its effect on a shared JPEG, then the same decode on a PNG.
TEST_F(DialForgeTest, ALargeImageIsDecodedSubsampledForItsScale) {
    // 768 / 4000 is 0.192 and the smaller of the two scales. Its inverse is about 5.2, and the
    // factor is the power of two below that, 4. In the same way 0.6 gives 1.67 and so 1, while
    // 0.01 would give 100 but stops at 8.
    EXPECT_EQ(QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(std::min(768.0 / 4000, 768.0 / 3000)), 4);
    EXPECT_EQ(QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(1.0), 1);
    EXPECT_EQ(QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(0.6), 1);
    EXPECT_EQ(QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(0.01), 8);
    start({data(jpeg(4000, 3000))});
    ASSERT_EQ(dial->assets().size(), 1u);
    auto image = std::dynamic_pointer_cast<const GRImage>(dial->assets()[0]);
    ASSERT_TRUE(image);
    // 4000 / 4 is 1000 and 3000 / 4 is 750. The long side stays above the target of 768; a factor
    // of 8 would have given 500, with detail lost that the target size still needs.
    EXPECT_EQ(image->width(), 1000u);
    EXPECT_EQ(image->height(), 750u);
    // The subsampled decode takes PNG data as well: with factor 2, a width of 400 becomes 200.
    auto big = QELCompanionResourceDirectoryEditor::_subsampledImageWithDataOrientationSubsampleFactor(png(400, 300), 1, 2);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width(), 200u);
}

TEST_F(DialForgeTest, TheSubsampledDecodeTurnsThePixelsUprightByTheirOrientation) {
    // 3 × 2 pixels numbered 0 to 5 row by row; each case lists the numbers read back row by row.
    KQData pixels;
    // Pixel i has the value i × 40 in all three channels. The largest is 200, which still fits a
    // byte, and the steps are wide enough to tell the pixels apart.
    for (uint8_t i = 0; i < 6; ++i) pixels.insert(pixels.end(), 3, static_cast<uint8_t>(i * 40));
    // PNG is lossless, so the numbers come back exactly; a JPEG would blur such small neighbouring
    // pixels into each other.
    const auto stored = GRImagePNGData(*GRImage::createWithRGBPixels(3, 2, pixels));
    struct Case {
        int64_t orientation;
        size_t width;
        std::vector<int> order;
    };
    // The stored rows are 0 1 2 and 3 4 5. Orientation 6 turns them a quarter to the right, which
    // gives the rows 3 0, 4 1 and 5 2, now two pixels wide. Orientations 5 to 8 swap width and
    // height. 0 and 9 lie outside the valid range of 1 to 8 and must leave the pixels as stored.
    const std::vector<Case> cases{{1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
                                  {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
                                  {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}}, {0, 3, {0, 1, 2, 3, 4, 5}},
                                  {9, 3, {0, 1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        auto image = QELCompanionResourceDirectoryEditor::_subsampledImageWithDataOrientationSubsampleFactor(
            stored, c.orientation, 1);
        ASSERT_TRUE(image) << c.orientation;
        EXPECT_EQ(image->width(), c.width) << c.orientation;
        // Six pixels in all, so a width of 3 means a height of 2 and a width of 2 a height of 3.
        EXPECT_EQ(image->height(), 6 / c.width) << c.orientation;
        std::vector<int> order;
        // One channel is enough, as the three are equal; dividing by 40 gives the pixel's number
        // back.
        for (size_t i = 0; i < 6; ++i) order.push_back(image->pixels()[i * 3] / 40);
        EXPECT_EQ(order, c.order) << c.orientation;
    }
}

TEST_F(DialForgeTest, AssetsLoadedBeforeTheViewShowOnceItLoads) {
    // The view is left unloaded. The wait ends because the assets arrive, not because a new screen
    // appears.
    start({data(jpeg(64, 48))}, false);
    EXPECT_TRUE(dial->assetsLoaded());
    // The assets are there, yet the loading screen must stay until the view is loaded.
    EXPECT_TRUE(std::dynamic_pointer_cast<QELELoadingWatchFaceViewController>(top()));
    dial->loadViewIfNeeded();
    runUntilIdle();
    EXPECT_TRUE(chooser());
}

TEST_F(DialForgeTest, CancelOnEveryScreenCancelsWithTheUserCancelledCode) {
    struct Case {
        const char* screen;
        std::vector<std::shared_ptr<KQItemProvider>> attachments;
        bool chooseAFace;
    };
    const std::vector<Case> cases{{"loading", {}, false},
                                  {"chooser", {data(jpeg(64, 48))}, false},
                                  {"pushed detail", {data(jpeg(64, 48))}, true},
                                  {"detail", {data(jpeg(64, 48)), data(jpeg(32, 24))}, false}};
    for (const auto& c : cases) {
        // Cleared in each round, so that an error from the screen before cannot pass for this
        // one's.
        cancelError.reset();
        std::shared_ptr<UXViewController> screen;
        // start() waits until loading is over, so this case sets the request up itself and takes
        // the top screen directly after the request begins, with no run of the event loop between.
        if (std::string(c.screen) == "loading") {
            dial = QELEDialForgeViewController::init();
            context = UXExtensionContext::init();
            context->setRequestEndedHandler([this](auto, KQErrorRef error) { cancelError = error; });
            dial->beginRequestWithExtensionContext(context);
            screen = top();
        } else {
            start(c.attachments);
            if (c.chooseAFace) {
                chooser()->choices()[0]->_selected();
                runUntilIdle();
                // chooser() must be null here, which shows that the detail screen covers it;
                // otherwise `screen` becomes null and the assertion below fails. The button tried
                // is that of the stack's first controller, beneath the pushed screen.
                screen = chooser() ? nullptr : dial->viewControllers().front();
            } else screen = top();
        }
        ASSERT_TRUE(screen) << c.screen;
        screen->loadViewIfNeeded();
        auto button = screen->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(button) << c.screen;
        EXPECT_EQ(button->systemItem(), UXBarButtonSystemItem::Cancel);
        button->_tap();
        // Read straight after the tap without running the loop, so the cancel has to reach the end
        // handler within the tap itself.
        ASSERT_TRUE(cancelError) << c.screen;
        EXPECT_EQ(cancelError->domain(), KQBaseErrorDomain);
        EXPECT_EQ(cancelError->code(), 3072);
        EXPECT_TRUE(cancelError->userInfo().empty());
        runUntilIdle();
    }
}

TEST_F(DialForgeTest, ANewActiveDeviceRebuildsTheChooserOnceARepeatDoesNot) {
    start({data(jpeg(64, 48))});
    // Holding the old chooser keeps its memory in use, so the rebuilt one cannot get the same
    // address and the comparison below is reliable.
    auto first = chooser();
    // This local variable is the shared rendering context and hides the fixture's extension
    // context of the same name.
    auto context = ZLVRenderingContext::sharedRenderingContext();
    // Announces a new active device by its pairing ID. The rendering context must take that device
    // over, and the chooser must be built anew for it.
    KQNotificationCenter::defaultCenter().postNotificationName(
        VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr,
        KQDictionary{{VXPairedDeviceRegistryPairingIDKey, "0E8F6C2A-1111-4222-8333-444455556666"}});
    runUntilIdle();
    EXPECT_EQ(context->device()->vxDeviceUUID(), KQUUID::initWithUUIDString("0E8F6C2A-1111-4222-8333-444455556666"));
    auto second = chooser();
    EXPECT_NE(first, second);
    // Sets the device that is already set. As nothing changed, the chooser on screen has to remain
    // the same object.
    context->setDevice(context->device());
    runUntilIdle();
    EXPECT_EQ(chooser(), second);
}

// Accessibility text sizes drop the edge margin and show the bare face name
// farther below the face; the others show the formatted title.
TEST_F(DialForgeTest, TextSizeSetsTheMarginsTheTitleAndItsBaseline) {
    start({data(jpeg(64, 48))});
    auto c = chooser();
    auto choice = c->choices()[0];
    // Accessibility and ordinary sizes take turns, so each step after the first crosses the border
    // between them, in both directions. The last row leaves the application at the large size.
    const struct {
        const char* category;
        double margin;
        double baseline;
        const char* title;  // an accessibility size shows the face's name alone
    } cases[] = {{UXContentSizeCategoryAccessibilityMedium, 0, 44, "Photos"},
                 {UXContentSizeCategoryExtraExtraExtraLarge, 16, 36, "Create Photos Face"},
                 {UXContentSizeCategoryAccessibilityExtraExtraExtraLarge, 0, 44, "Photos"},
                 {UXContentSizeCategoryLarge, 16, 36, "Create Photos Face"}};
    for (const auto& t : cases) {
        // The setting belongs to the application. The existing chooser and its choices have to
        // pick it up through their observers; neither is built again.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(t.category);
        runUntilIdle();
        EXPECT_EQ(c->edgeMargin(), t.margin) << t.category;
        EXPECT_EQ(choice->titleBaseline(), t.baseline) << t.category;
        EXPECT_EQ(choice->title()->text(), std::optional<std::string>(t.title)) << t.category;
    }
    // With the other screen style the baseline at the large text size is 30 in place of 36.
    // _updateTitle() is called by hand to apply it, and the style is put back afterwards.
    QELCSetScreenStyleForTesting(-1);
    choice->_updateTitle();
    EXPECT_EQ(choice->titleBaseline(), 30);
    QELCSetScreenStyleForTesting(0);
}

// The guide holds the choices 14 from its top, 30 apart and 14 from its
// bottom; the content is the visible height (within the adjusted insets) when
// they fit (the guide centred in it) and the guide's height when they do not.
// An inset change after the layout reaches the chooser through the scroll
// view's delegate, and placing again moves nothing twice.
TEST_F(DialForgeTest, TheChooserCentresItsChoicesWhenTheyFitAndScrollsWhenTheyDoNot) {
    start({data(jpeg(64, 48))});
    auto c = chooser();
    // Two view heights, each with and without insets: in the tall view the choices should fit, in
    // the low one they should not.
    const struct {
        double height, insetTop, insetBottom;
    } cases[] = {{667, 0, 0}, {667, 64, 34}, {200, 0, 0}, {200, 64, 34}};
    for (const auto& t : cases) {
        c->view()->setFrame(GRRect{{0, 0}, {375, t.height}});
        c->view()->setNeedsLayout();
        c->view()->layoutIfNeeded();
        // Set after the layout and followed by no further layout call, so the frames read next are
        // right only if the delegate call has already placed the content again.
        c->scrollView()->setContentInset(UXEdgeInsets{t.insetTop, 0, t.insetBottom, 0});
        const GRRect photos = c->choices()[0]->frame(), kaleidoscope = c->choices()[1]->frame();
        const double guide = 14 + photos.size.height + 30 + kaleidoscope.size.height + 14;
        const UXEdgeInsets adjusted = c->scrollView()->adjustedContentInset();
        // Uses the adjusted insets, which may hold more than the insets set above. With 64 and 34
        // exactly, a height of 667 leaves 569 visible.
        const double visible = t.height - adjusted.top - adjusted.bottom;
        const double content = std::max(visible, guide);
        EXPECT_DOUBLE_EQ(c->contentViewHeightConstraint()->constant(), content) << t.height << " " << t.insetTop;
        EXPECT_DOUBLE_EQ(c->contentView()->frame().size.height, content);
        EXPECT_DOUBLE_EQ(c->scrollView()->contentSize().height, content);
        // The spare height is split evenly above and below the guide. When the guide is the taller
        // one, content equals guide, the first term is 0 and the first choice starts at 14.
        EXPECT_DOUBLE_EQ(photos.origin.y, (content - guide) / 2 + 14) << t.height << " " << t.insetTop;
        EXPECT_DOUBLE_EQ(kaleidoscope.origin.y, photos.origin.y + photos.size.height + 30);
        EXPECT_EQ(photos.origin.x, 16);
        // A margin of 16 on both sides leaves 343 of the 375 points.
        EXPECT_EQ(photos.size.width, 375 - 32);
        EXPECT_EQ(kaleidoscope.origin.x, photos.origin.x);
    }
    // The margins are the two inequalities to the guide's sides.
    EXPECT_EQ(c->leadingMarginConstraint()->relation(), UXLayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(c->leadingMarginConstraint()->secondAnchor()->item(), c->contentGuide());
    EXPECT_EQ(c->trailingMarginConstraint()->relation(), UXLayoutRelation::LessThanOrEqual);
    // Negative because the constant is added to the trailing edge and has to move it inwards.
    // edgeMargin() reads the leading constraint, so the trailing one is checked here by itself.
    EXPECT_EQ(c->trailingMarginConstraint()->constant(), -16);
}

// The title's first baseline sits the constraint's distance below the face container.
TEST_F(DialForgeTest, TheChoiceTitlesBaselineFollowsItsConstraint) {
    start({data(jpeg(64, 48))});
    auto c = chooser();
    c->view()->setFrame(GRRect{{0, 0}, {375, 667}});
    // One ordinary and one accessibility size, which have different distances (36 and 44), so a
    // fixed position could not pass both.
    for (const char* category : {UXContentSizeCategoryLarge, UXContentSizeCategoryAccessibilityMedium}) {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(category);
        runUntilIdle();
        c->view()->setNeedsLayout();
        c->view()->layoutIfNeeded();
        for (const auto& choice : c->choices()) {
            const auto& constraint = choice->titleBaselineConstraint();
            EXPECT_EQ(constraint->firstAnchor().attribute(), UXLayoutAttribute::FirstBaseline);
            EXPECT_EQ(constraint->secondAnchor()->item(), choice->faceContainer());
            const GRRect container = choice->faceContainer()->frame(), title = choice->title()->frame();
            // firstBaseline() is measured from the title's own top, so the title's origin is added
            // to compare it with the container's bottom in the choice's coordinates.
            EXPECT_DOUBLE_EQ(title.origin.y + choice->title()->firstBaseline(),
                             container.origin.y + container.size.height + constraint->constant())
                << category;
            // The title's bottom is the choice's.
            EXPECT_DOUBLE_EQ(title.origin.y + title.size.height, choice->bounds().size.height) << category;
        }
    }
    // The text size belongs to the application, not to this chooser, so it is put back for
    // whatever runs next.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
}

TEST_F(DialForgeTest, HighlightDimsTheTitleAtOnceAndItsEndAnimatesBackInAFifthOfASecond) {
    // A choice by itself, with no chooser, no delegate and no photos, is enough to test the
    // highlight.
    auto choice = _QELEFaceChoice::initWithFaceAssets(QELEFaceOfStyle(22), {});
    runUntilIdle();  // the face's name arrives from the face service
    // The highlight begins on the face's button and ends on the title's: either button must act on
    // both the container and the title.
    choice->faceButton()->setHighlighted(true);
    EXPECT_TRUE(choice->faceContainer()->isHighlighted());
    // The dimmed value is in place directly after the call; only the way back is animated.
    EXPECT_DOUBLE_EQ(choice->title()->alpha(), 0.2);
    choice->titleButton()->setHighlighted(false);
    EXPECT_FALSE(choice->faceContainer()->isHighlighted());
    auto records = UXAnimationTesting::records();
    ASSERT_FALSE(records.empty());
    // The newest record is the fade back. Starting from the current state lets it take over from
    // whatever alpha the title has at that moment.
    EXPECT_DOUBLE_EQ(records.back().duration, 0.2);
    EXPECT_DOUBLE_EQ(records.back().delay, 0);
    EXPECT_EQ(records.back().options, UXViewAnimationOptions::BeginFromCurrentState);
    ASSERT_TRUE(records.back().changeOf(*choice->title(), "alpha"));
    EXPECT_EQ(choice->title()->text(), std::optional<std::string>("Create Photos Face"));
    EXPECT_EQ(choice->titleBaseline(), 36);
}

// The kaleidoscope mirrors the photo about its centre lines; where a photo's edge ends on one that falls
// between two pixels, the mirrored quarters each half-cover that pixel line and leave a dark seam between
// them unless they overlap. A face of odd size puts both centre lines on half pixels; a light photo of
// one colour must show that colour along either line as beside it (a JPEG of one colour stays even).
TEST_F(DialForgeTest, TheKaleidoscopeShowsNoSeamAlongItsCentreLines) {
    struct Case {
        const char* photo;
        size_t width, height;
    };
    // One photo of each orientation, so that the longer side lies once along each of the two
    // centre lines.
    for (const Case& c : {Case{"portrait", 48, 64}, Case{"landscape", 64, 48}}) {
        auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
        destination->addImage(GRImage::createWithRGBPixels(c.width, c.height, KQData(c.width * c.height * 3, 0xC8)), {});
        ASSERT_TRUE(destination->finalize());
        start({data(destination->data())});
        ASSERT_TRUE(chooser()) << c.photo;
        auto face = QELCFaceView::initWithFace(chooser()->choices()[1]->face());
        face->setFrame({0, 0, 141, 141});
        const auto picture = UXViewPictureImage(*face);
        UXReleasePictureCaches();  // the time's text leaves font caches behind
        ASSERT_TRUE(picture && picture->bitmap()) << c.photo;
        const auto& bitmap = *picture->bitmap();
        // A width of 141 pixels for 141 points means one pixel a point, so the coordinates below
        // can index the bitmap directly.
        ASSERT_EQ(bitmap.width, 141u);
        // Pixels take four bytes with green as the second; x and y are widened before the
        // multiplication.
        auto green = [&](int x, int y) { return int(bitmap.pixels[(size_t(y) * bitmap.width + size_t(x)) * 4 + 1]); };
        // The centre, 70.5, halves pixel line 70; 40 points either way stays inside the round pattern, and
        // below the centre (the vertical line) clear of the time.
        for (int along = 0; along <= 40; ++along) {
            // Walks down column 70 from y 71 to 111 and compares each pixel with the one three
            // columns to the left, far enough away to be clear of a seam.
            const int vx = 70, vy = 71 + along;
            EXPECT_NEAR(green(vx, vy), green(vx - 3, vy), 3) << c.photo << ": the vertical line at y " << vy;
            // Steps by two along row 70, from x 30 to 110, and compares with the row three below.
            const int hx = 30 + 2 * along, hy = 70;
            EXPECT_NEAR(green(hx, hy), green(hx, hy + 3), 3) << c.photo << ": the horizontal line at x " << hx;
        }
        // The comparisons above would also pass on an evenly black picture. The photo's value is
        // 0xC8 (200), so more than 0xB0 (176) shows that it was really drawn.
        EXPECT_GT(green(67, 100), 0xB0) << c.photo << ": the photo itself shows";
    }
}

}  // namespace
