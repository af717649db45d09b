/*
 * Checks how QKUIUtilities fetches, shapes and caches card art, and which orientation is used for
 * a quote. Downloads get prepared answers registered by URL, and each completion writes into an
 * Answer that tells a cached reply from a network one. A cached image is returned and also given
 * to the completion before the call ends; a download returns null and reaches the completion when
 * the run loop runs. The order is therefore to register the answer, make the call, run until idle
 * and then read the result.
 */
#include "platform/device/KQDeviceTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "wallet/Ledgra/QKPaymentSetupProduct+QKUIUtilities.h"
#include "wallet/Ledgra/tests/LDGTestSupport.h"

namespace {

// The download tests that expect success answer with these bytes, since the image code has to be
// able to parse them before it can shape anything.
const KQData kPNG = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                     0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                     0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                     0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80, 0xeb, 0x47,
                     0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class CardArtTest : public LedgraTest {
protected:
    void SetUp() override {
        LedgraTest::SetUp();
        product_ = QKPaymentSetupProduct::init();
    }
    // A count rather than a flag, so that a completion called twice fails a test just as one that
    // is not called.
    struct Answer {
        int count = 0;
        bool fromNetwork = false;
        UXImageRef image;
    };
    // The completion refers to answer and doesn't copy it, so answer has to stay alive until the
    // download is over. The tests run the loop to idle before it goes out of scope.
    QKUIUtilities::Completion into(Answer& answer) {
        return [&answer](bool fromNetwork, UXImageRef image) {
            answer.count++;
            answer.fromNetwork = fromNetwork;
            answer.image = std::move(image);
        };
    }
    // Builds the nesting that the plastic card lookup reads: the animation key holds a dictionary,
    // its plasticCardImages is an array, and the array's one entry maps "2x" and "3x" to their
    // URLs.
    void readerMode(const char* key2x, const char* key3x) {
        KQDictionary urls{{KQValue("2x"), KQValue(key2x)}, {KQValue("3x"), KQValue(key3x)}};
        KQDictionary animation{{KQValue("plasticCardImages"), KQValue(KQArray{KQValue(urls)})}};
        product_->_setProvisioningMethodMetadata(
            QKPaymentProvisioningMethodReaderMode,
            {KQDictionary{{KQValue(QKPaymentProvisioningMethodReaderModeAnimationKey), KQValue(animation)}}});
    }
    std::shared_ptr<QKPaymentSetupProduct> product_;
};

TEST_F(CardArtTest, TheDigitalCardIsDownloadedShapedCachedAndThenAnsweredAtOnce) {
    product_->imageAssetURLs().digitalCardImageUrl = KQURL::URLWithString("https://art.example/digital.png");
    QKPassesTesting::answerDownload("https://art.example/digital.png", 200, kPNG);
    Answer answer;
    // Nothing is cached yet, so the call returns null and the completion stays uncalled until the
    // run loop runs.
    EXPECT_EQ(QKUIUtilities::digitalCardCachedImage(product_, into(answer)), nullptr);
    EXPECT_EQ(answer.count, 0);
    runUntilIdle();
    ASSERT_EQ(answer.count, 1);
    EXPECT_TRUE(answer.fromNetwork);
    ASSERT_TRUE(answer.image);
    // Shaped: the card art, then the pass mask drawn over the shadow-inset front with destination-in.
    const auto& ops = answer.image->operations();
    ASSERT_EQ(ops.size(), 2u);
    // Destination-in keeps what is already drawn only where the mask covers it, so the mask has to
    // be the second operation.
    EXPECT_EQ(ops[1].blendMode, int64_t(UXBlendMode::DestinationIn));
    // The front is 288 wide and grows by 3 on both sides, so the rect starts at -3 and is 288 + 6
    // = 294 wide.
    EXPECT_EQ(ops[1].rect.origin.x, -3);
    EXPECT_EQ(ops[1].rect.size.width, 288 + 6);
    EXPECT_EQ(ops[0].transform.d, -1);  // flipped
    EXPECT_TRUE(product_->imageAssets().digitalCardImage);

    Answer cached;
    // Answered from the image now kept on the product. No runUntilIdle is needed, because the
    // completion has run by the time the call returns.
    UXImageRef now = QKUIUtilities::digitalCardCachedImage(product_, into(cached));
    EXPECT_TRUE(now);
    EXPECT_EQ(cached.count, 1);
    EXPECT_FALSE(cached.fromNetwork);
    // One download for two requests shows that the second stayed off the network.
    EXPECT_EQ(QKPassesTesting::downloads().size(), 1u);
}

TEST_F(CardArtTest, FailedDownloadsCacheNothingAndAreTriedAgain) {
    // An empty answer means that no reply is registered for the URL; otherwise it is a status and
    // a body. The line field is the text that each failed attempt has to log.
    struct Case {
        const char* what;
        std::optional<std::pair<int64_t, std::optional<KQData>>> answer;
        const char* line;
    };
    const Case cases[] = {
        {"404", std::pair<int64_t, std::optional<KQData>>{404, KQData{1}}, "http status 404"},
        {"no data", std::nullopt, "Failed to download card image from https://art.example/logo.png"},
        {"not an image", std::pair<int64_t, std::optional<KQData>>{200, KQData{1, 2, 3}}, "Could not parse card image"},
    };
    product_->imageAssetURLs().logoImageUrl = KQURL::URLWithString("https://art.example/logo.png");
    size_t downloads = 0;
    for (const Case& c : cases) {
        // Without the reset the downloads of earlier cases would be counted too, and the 2
        // expected below would be 4 in the second case.
        QKPassesTesting::reset();
        if (c.answer) QKPassesTesting::answerDownload("https://art.example/logo.png", c.answer->first, c.answer->second);
        log().clear();
        // The second round asks the same product again. If a failure were kept as a result, there
        // would be one download instead of two.
        for (int round = 0; round < 2; ++round) {
            Answer answer;
            QKUIUtilities::logoCachedImage(product_, into(answer));
            runUntilIdle();
            EXPECT_EQ(answer.count, 1) << c.what;
            // A failure still reports itself as a network answer, just with a null image.
            EXPECT_TRUE(answer.fromNetwork) << c.what;
            EXPECT_FALSE(answer.image) << c.what;
            EXPECT_FALSE(product_->imageAssets().logoImage) << c.what;
        }
        downloads = QKPassesTesting::downloads().size();
        EXPECT_EQ(downloads, 2u) << c.what;
        int lines = 0;
        // The comparison adds 1 for a line that holds the text and 0 otherwise.
        for (const auto& l : log().lines()) lines += l.fullText.find(c.line) != std::string::npos;
        EXPECT_EQ(lines, 2) << c.what;  // once per attempt
    }
}

TEST_F(CardArtTest, ThePlasticCardURLFollowsTheScreenScale) {
    readerMode("https://art.example/plastic@2x.png", "https://art.example/plastic@3x.png");
    struct Case {
        double scale;
        const char* url;
    };
    // Scale 3 picks the 3x URL, while scales 2 and 1 both pick the 2x one.
    for (const Case& c : {Case{3, "https://art.example/plastic@3x.png"}, Case{2, "https://art.example/plastic@2x.png"},
                          Case{1, "https://art.example/plastic@2x.png"}}) {
        UXScreenTesting::configureMainScreen({375, 667}, c.scale);
        QKPassesTesting::reset();
        Answer answer;
        // No reply is registered, so the download fails and nothing is cached. That is why the
        // next scale goes to the network again with the same product.
        QKUIUtilities::plasticCardCachedImage(product_, into(answer));
        runUntilIdle();
        EXPECT_EQ(QKPassesTesting::downloads(), std::vector<std::string>{c.url}) << c.scale;
    }
    // With the metadata gone there is no URL to ask for. The completion still has to run once,
    // with a null image, so that a caller waiting for it gets an answer.
    product_->_setProvisioningMethodMetadata(QKPaymentProvisioningMethodReaderMode, {});
    log().clear();
    Answer answer;
    QKUIUtilities::plasticCardCachedImage(product_, into(answer));
    runUntilIdle();
    EXPECT_TRUE(logged("Malformed reader mode resources - missing card image urls"));
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.image);
}

TEST_F(CardArtTest, ThumbnailsOfTheBuiltInCardTypeNeedNoDownloadAndKeepTheAskedWidth) {
    // With this option and no thumbnail URL the art needs no network: the image is returned at
    // once and the list of downloads stays empty.
    product_->paymentOptions().push_back({103});
    Answer answer;
    UXImageRef now = QKUIUtilities::thumbnailCachedImageForSize(product_, {144, 144}, into(answer));
    ASSERT_TRUE(now);
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.fromNetwork);
    EXPECT_TRUE(QKPassesTesting::downloads().empty());
    EXPECT_EQ(now->size().width, 144);
    // The width is kept and the height follows the 288 by 182 card shape: 144 * 182 / 288 = 91,
    // not the 144 asked for.
    EXPECT_EQ(now->size().height, 144.0 * 182 / 288);
    EXPECT_TRUE(QKUIUtilities::thumbnailMask(*product_));
    EXPECT_EQ(now->operations().back().blendMode, int64_t(UXBlendMode::DestinationIn));

    // With a URL the thumbnail is downloaded, shaped with the same mask.
    QKUIUtilities::resetCache(*product_);
    // Taken after the cache reset, so the comparison at the end shows that shaping the downloaded
    // image used this mask and didn't replace it.
    UXImageRef mask = QKUIUtilities::thumbnailMask(*product_);
    product_->imageAssetURLs().thumbnailImageUrl = KQURL::URLWithString("https://art.example/thumb.png");
    QKPassesTesting::answerDownload("https://art.example/thumb.png", 200, kPNG);
    Answer downloaded;
    EXPECT_FALSE(QKUIUtilities::thumbnailCachedImageForSize(product_, {288, 182}, into(downloaded)));
    runUntilIdle();
    ASSERT_TRUE(downloaded.image);
    EXPECT_EQ(downloaded.image->size().height, 182);
    EXPECT_EQ(QKUIUtilities::thumbnailMask(*product_), mask);
}

TEST_F(CardArtTest, TheQuoteOrientationIsPortraitOnAPhone) {
    auto controller = QKPeerPaymentController::init();
    // The status bar orientation stays 3 for both checks: the phone ignores it and answers 1, the
    // tablet passes it on.
    UXApplication::sharedApplication()->_setStatusBarOrientation(3);
    EXPECT_EQ(QKOrientationAdditions::performQuoteOrientation(*controller), 1);
    KQDeviceTesting::setAnswer("DeviceClass", KQValue("Tablet"));
    EXPECT_EQ(QKOrientationAdditions::performQuoteOrientation(*controller), 3);
}

}  // namespace
