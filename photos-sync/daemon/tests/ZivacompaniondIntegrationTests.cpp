// zivacompaniond through real processes: the fake paired-sync coordinator
// begins a session, the launch host starts the daemon on its activity
// service, the watch simulator plays the watch (this test answers for it),
// a test registry serves the pairing, and the photo library comes from a
// fixture under the root.

#include "photos-sync/daemon/tests/ZivacompaniondTestSupport.h"
#include "platform/archive/KQKeyedArchiver.h"

namespace {

using ziva_test::ZivacompaniondIntegrationTest;
using ziva_test::kLabel;
using ziva_test::kStill;
using ziva_test::kLive;
using ziva_test::kKept;

TEST_F(ZivacompaniondIntegrationTest, ASessionSendsTheSnapshotThenTheTwoMissingPhotosAndCompletes) {
    auto coordinator = beginSession();

    // The snapshot arrives as message 8; the watch answers that it holds one of the three.
    auto requests = received(1, [](const KQDictionary& d) {
        auto frame = ZEKParseRequestFrame(d.get("payload").dataValue());
        return d.get("kind").stringValue() == "data" && frame && frame->messageID == ZIVASyncMessageID;
    });
    ASSERT_EQ(requests.size(), 1u);
    const pid_t daemon = jobPid(kLabel);
    EXPECT_GT(daemon, 0);
    auto request = ZIVASyncRequest::initWithData(ZEKParseRequestFrame(requests[0].get("payload").dataValue())->body);
    ASSERT_TRUE(request && request->library());
    ASSERT_EQ(request->library()->assetsCount(), 3u);
    auto holds = ZIVALibrary::init();
    for (size_t i = 0; i < request->library()->assetsCount(); ++i) {
        auto record = request->library()->assetsAtIndex(i);
        if (record->uuidAsUUID() && record->uuidAsUUID()->UUIDString() == kKept) holds->addAssets(record);
    }
    ASSERT_EQ(holds->assetsCount(), 1u);
    auto response = ZIVASyncResponse::init();
    response->setLibrary(holds);
    auto answer = simulator({{"op", "send"}, {"kind", "data"}, {"service", ZIVAPhotosServiceIdentifier},
                             {"inAnswerTo", requests[0].get("identifier").stringValue()},
                             {"bytes", ZEKResponseFrame(ZIVASyncMessageID, response->data())}});
    ASSERT_TRUE(answer && answer->get("ok").boolValue());

    // Two files follow as message 9: a watch-size JPEG with its face and a live-photo archive.
    auto files = received(2, [](const KQDictionary& d) { return d.get("kind").stringValue() == "resource"; });
    ASSERT_EQ(files.size(), 2u);
    bool sawStill = false, sawLive = false;
    for (const KQDictionary& file : files) {
        KQDictionary metadata = file.get("metadata").dictionaryValue();
        EXPECT_EQ(metadata.get(ZEKFileMessageIDKey).unsignedValue(), ZIVAAssetFileMessageID);
        const std::string uuid = metadata.get("uuid").stringValue();
        if (uuid == kStill) {
            sawStill = true;
            EXPECT_EQ(file.get("resourceName").stringValue(), kStill + ".jpg");
            auto image = GRImageSource::createWithData(file.get("payload").dataValue());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pixelWidth(), 390u);  // twice the watch's screen height
            EXPECT_EQ(image->copyMetadataAtIndex(0)->copyStringValueWithPath("mwg-rs:Regions.RegionList[0].Type"), "Face");
            EXPECT_EQ(metadata.get("cd"), KQValue(KQDate(1000)));
            EXPECT_FALSE(metadata.get("sdt").isNumber());
        } else if (uuid == kLive) {
            sawLive = true;
            EXPECT_EQ(file.get("resourceName").stringValue(), kLive + ".lvx");
            EXPECT_EQ(metadata.get("ms").unsignedValue(), 8u);
            EXPECT_EQ(metadata.get("sdt"), KQValue(0.25));
            EXPECT_EQ(metadata.get("ivp"), KQValue(true));
            KQValue parts = KQKeyedUnarchiver::unarchivedObjectOfClasses(
                {KQValueClasses::dictionary(), KQValueClasses::number(), KQValueClasses::data()}, file.get("payload").dataValue());
            ASSERT_TRUE(parts.isDictionary());
            EXPECT_TRUE(GRImageSource::createWithData(parts.dictionaryValue().get(KQValue(int64_t(1))).dataValue()));
            const std::string movie = root() + "/received.mp4";
            KQData video = parts.dictionaryValue().get(KQValue(int64_t(9))).dataValue();
            std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(video.data()), static_cast<std::streamsize>(video.size()));
            EXPECT_TRUE(MDAsset::assetWithURL(KQURL::fileURLWithPath(movie))->isPlayable());
        }
    }
    EXPECT_TRUE(sawStill);
    EXPECT_TRUE(sawLive);

    // The coordinator saw the progress and the end; the idle daemon exits and leaves no exported file.
    ASSERT_TRUE(answered.waitFor(1));
    auto events = coordinator->events();
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0.50", "progress 1.00", "sending complete", "begin YES"}));
    EXPECT_TRUE(waitForExit(daemon));
    EXPECT_TRUE(std::filesystem::is_empty(root() + "/tmp/zivacompaniond"));
}

// The simulator's hosted photos peer plays the watch: it answers the snapshot by itself.
class ZivacompaniondHostedWatchTest : public ZivacompaniondIntegrationTest {
protected:
    KQArray watchPeers() const override { return {"photos"}; }
};

TEST_F(ZivacompaniondHostedWatchTest, TheHostedWatchAnswersTheSnapshotAndHoldsEveryPhoto) {
    auto coordinator = beginSession();
    ASSERT_TRUE(answered.waitFor(1));
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary held =
        status->get("peers").dictionaryValue().get("photos").dictionaryValue().get("44444444-4444-4444-8444-444444444444").dictionaryValue();
    EXPECT_EQ(held.get("requests").integerValue(), 1);
    std::vector<std::string> photos;
    for (const auto& p : held.get("photos").arrayValue()) photos.push_back(p.stringValue());
    std::sort(photos.begin(), photos.end());
    EXPECT_EQ(photos, (std::vector<std::string>{kStill, kLive, kKept}));
    EXPECT_EQ(held.get("files").arrayValue().count(), 3u);
}

}  // namespace
