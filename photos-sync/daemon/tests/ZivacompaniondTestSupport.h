/*
 * Sets up the tests that run the daemon as a real process. SetUp fills a root with the daemon's
 * folder and a photo library, then starts the watch simulator, the launch host and the registry
 * helper; the daemon itself starts only once a session begins. beginSession() plays the
 * paired-sync coordinator from the test binary, and received() polls the simulator for what
 * reached the watch. Derived fixtures change the watch by overriding watchSystemVersion() and
 * watchPeers().
 */
#pragma once
// The fixture of zivacompaniond's integration tests: a root with the daemon
// installed, a photo library fixture of three photos (one a live photo) in
// the favourites, the launch host, the watch simulator and a test registry.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "devicelink-requests/ZEKRecords.h"
#include "photos-sync/daemon/ZIVATandemlinkDaemon.h"
#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXPhotoLibraryFixture.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace ziva_test {

constexpr const char* kLabel = "com.orvane.zivacompaniond";
// The hosted-watch test sorts the photos it finds and compares them with still, live, kept, so
// these UUIDs must keep sorting in this order.
const std::string kStill = "AAAAAAAA-0000-4000-8000-000000000001";
const std::string kLive = "AAAAAAAA-0000-4000-8000-000000000002";
const std::string kKept = "AAAAAAAA-0000-4000-8000-000000000003";

class ZivacompaniondIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        // One idle second is enough for the daemon to exit, which keeps short the wait of a test
        // that checks for its exit.
        installDaemonFolder(KQ_TEST_PHOTOS_FOLDER, {{"IdleExitSeconds", int64_t(1)}});
        // The library has to lie under the root before the host runs, since the daemon the host
        // starts reads it from there.
        seedLibrary();
        startSimulator(simulatorScript());
        startHost();
        // The screen height of 195 decides the export size: a test expects a JPEG 2 * 195 = 390
        // pixels wide.
        startHelper(KQ_TEST_REGISTRY_PEER_PATH, "registry ready",
                    {"registry", KQUUID::random().UUIDString(), std::string(VXDevicePropertyMainScreenHeight) + "=195"}, registryPid_);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }

    // The watch the simulator plays: one of the current protocol unless a test says otherwise.
    virtual std::string watchSystemVersion() const { return "4.0.0"; }
    // The watch peers the simulator hosts (none: the test answers for the watch).
    virtual KQArray watchPeers() const { return {}; }
    // Called from SetUp, after construction, so the overrides of a derived fixture take effect
    // here.
    KQDictionary simulatorScript() const {
        return {{"Watches", KQArray{KQDictionary{{"Device", "44444444-4444-4444-8444-444444444444"},
                                                 {"OSVersion", watchSystemVersion()},
                                                 {"Default", true}}}},
                {"Peers", watchPeers()}};
    }

    void seedLibrary() {
        const std::string folder = root() + "/var/owner/Media/VeskaPhotos";
        std::filesystem::create_directories(folder);
        // All three photos share these bytes. At 1200 by 900 the image is larger than the watch
        // size, so an export has to scale it down.
        KQData image = ziva_test::jpeg(1200, 900);
        for (const char* name : {"still.jpg", "live.jpg", "kept.jpg"}) {
            std::ofstream out(folder + "/" + name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        ASSERT_TRUE(MDTesting::writeTestVideo(folder + "/live.mov", 320, 240, 6, 10));
        // Gives each photo a face, which the still's exported JPEG must carry as a region in its
        // metadata.
        auto asset = [](const std::string& uuid, const char* image, double created) {
            return KQDictionary{{"UUID", uuid},         {"MediaType", int64_t(1)},         {"CreationDate", KQDate(created)},
                                {"Image", image},       {"AdjustmentVersion", "1"},       {"FaceAdjustmentVersion", "1"},
                                {"Faces", KQArray{KQDictionary{{"CenterX", 0.5}, {"CenterY", 0.4}, {"Size", 0.2}}}}};
        };
        // Starts as an ordinary photo and gains the live-photo keys. The subtype value 8 and the
        // still time 0.25 come back in the sent file's metadata as "ms" and "sdt", so a change
        // here needs the same change in the test.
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
            // Each status lists everything received so far, so keeping the earlier matches would
            // count frames twice.
            found.clear();
            for (const KQValue& v : status->get("received").dictionaryValue().get(ZIVAPhotosServiceIdentifier).arrayValue())
                if (match(v.dictionaryValue())) found.push_back(v.dictionaryValue());
            // May return more than `count` frames, and after the deadline or a failed status
            // returns what it last found, so callers must check the size.
            if (found.size() >= count) break;
        }
        return found;
    }

    // Begins a session as the paired-sync coordinator; `answered` counts the begin's answer.
    std::shared_ptr<XTYTestCoordinator> beginSession() {
        grantEntitlements({{XTYCoordinatorEntitlement, true}});  // the daemon's own, this binary plays it
        auto coordinator = XTYTestCoordinator::initWithServiceName(ZIVASyncClientServiceName);
        // Set before the session begins so that an early answer is not missed. It captures the
        // fixture, which must outlive the coordinator's events.
        coordinator->setEventHandler([this](const std::string& event) {
            // Signals for "begin YES" as well as "begin NO ...", but not for progress, so a test
            // still has to check which answer came.
            if (event.rfind("begin", 0) == 0) answered.signal();
        });
        coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
        return coordinator;
    }

    KQSignalCounter answered;
    pid_t registryPid_ = 0;
};

}  // namespace ziva_test

