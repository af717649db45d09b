// zivacompaniond through real processes: the fake paired-sync coordinator
// begins a session, the launch host starts the daemon on its activity
// service, the watch simulator plays the watch (this test answers for it),
// a test registry serves the pairing, and the photo library comes from a
// fixture under the root.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "devicelink-requests/ZEKRecords.h"
#include "photos-sync/daemon/ZIVATandemlinkDaemon.h"
#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXPhotoLibraryFixture.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

constexpr const char* kLabel = "com.orvane.zivacompaniond";
const std::string kStill = "AAAAAAAA-0000-4000-8000-000000000001";
const std::string kLive = "AAAAAAAA-0000-4000-8000-000000000002";
const std::string kKept = "AAAAAAAA-0000-4000-8000-000000000003";

class ZivacompaniondIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        installDaemonFolder(KQ_TEST_PHOTOS_FOLDER, {{"IdleExitSeconds", int64_t(1)}});
        seedLibrary();
        startSimulator();
        startHost();
        startHelper(KQ_TEST_REGISTRY_PEER_PATH, "registry ready",
                    {"registry", KQUUID::random().UUIDString(), std::string(VXDevicePropertyMainScreenHeight) + "=195"}, registryPid_);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }

    void seedLibrary() {
        const std::string folder = root() + "/var/owner/Media/PhotoData";
        std::filesystem::create_directories(folder);
        KQData image = ziva_test::jpeg(1200, 900);
        for (const char* name : {"still.jpg", "live.jpg", "kept.jpg"}) {
            std::ofstream out(folder + "/" + name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        ASSERT_TRUE(MDTesting::writeTestVideo(folder + "/live.mov", 320, 240, 6, 10));
        auto asset = [](const std::string& uuid, const char* image, double created) {
            return KQDictionary{{"UUID", uuid},         {"MediaType", int64_t(1)},         {"CreationDate", KQDate(created)},
                                {"Image", image},       {"AdjustmentVersion", "1"},       {"FaceAdjustmentVersion", "1"},
                                {"Faces", KQArray{KQDictionary{{"CenterX", 0.5}, {"CenterY", 0.4}, {"Size", 0.2}}}}};
        };
        KQDictionary live = asset(kLive, "live.jpg", 2000);
        live.set("MediaSubtypes", uint64_t(8));
        live.set("Video", "live.mov");
        live.set("LivePhoto", KQDictionary{{"StillDisplayTime", 0.25}, {"VideoDuration", 0.6}, {"VisibilityState", int64_t(1)}});
        KQPlist::write(KQDictionary{{"Assets", KQArray{asset(kStill, "still.jpg", 1000), live, asset(kKept, "kept.jpg", 3000)}},
                                    {"Collections", KQArray{KQDictionary{{"UUID", "BBBBBBBB-0000-4000-8000-000000000001"},
                                                                         {"Type", int64_t(2)},
                                                                         {"Subtype", int64_t(203)},
                                                                         {"Title", "Favourites"},
                                                                         {"Assets", KQArray{kStill, kLive, kKept}}}}}},
                       root() + PXPhotoLibraryFixturePath, KQPlistFormat::XML);
    }

    // Frames the watch got on the photos service for which `match` holds, once there are `count` (within the patience).
    static std::vector<KQDictionary> received(size_t count, const std::function<bool(const KQDictionary&)>& match) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::vector<KQDictionary> found;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "status"}});
            if (!status) break;
            found.clear();
            for (const KQValue& v : status->get("received").dictionaryValue().get(ZIVAPhotosServiceIdentifier).arrayValue())
                if (match(v.dictionaryValue())) found.push_back(v.dictionaryValue());
            if (found.size() >= count) break;
        }
        return found;
    }

    pid_t registryPid_ = 0;
};

TEST_F(ZivacompaniondIntegrationTest, ASessionSendsTheSnapshotThenTheTwoMissingPhotosAndCompletes) {
    auto coordinator = XTYTestCoordinator::initWithServiceName(ZIVASyncClientServiceName);
    KQSignalCounter answered;
    coordinator->setEventHandler([&](const std::string& event) {
        if (event.rfind("begin", 0) == 0) answered.signal();
    });
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);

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

}  // namespace
