// veskamedialinkagent through real processes: the launch host starts it on
// the watch's first media request, the watch simulator's media peer plays
// the watch's media app, and this process serves the registry (a 5.0 watch).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "daemons/veskamedialinkagent/tests/QOBMediaLinkTestSupport.h"
#include "platform/graphics/GRImage.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

const char* const kLabel = "com.orvane.veskamedialinkagent";
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

// SetUp puts the daemon folder and the media property list in place before the host starts. The
// registry can come last because the agent is not launched until the watch's first request, which
// the test sends after SetUp.
class MediaLinkIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_MEDIALINK_FOLDER);
        // One local origin with one playing track. The title and the 640 by 480 artwork are what
        // the test later looks for on the watch.
        KQPlist::write(
            KQDictionary{{"Origins", KQArray{KQDictionary{{"UniqueIdentifier", 1}, {"DisplayName", "Phone"}, {"Local", true}}}},
                         {"NowPlaying",
                          KQDictionary{{"1", KQDictionary{{"Items", KQArray{KQDictionary{
                                                                       {"Identifier", "track-1"},
                                                                       {"Info", KQDictionary{{KQNowPlayingInfoTitle, "Northern Lights"},
                                                                                             {KQNowPlayingInfoArtist, "The Band"},
                                                                                             {KQNowPlayingInfoDuration, 240.0}}},
                                                                       {"Artwork", testJPEG(640, 480)}}}},
                                                          {"PlaybackState", 1}}}}}},
            root() + "/etc/media-remote.plist", KQPlistFormat::XML);
        startSimulator({{"Peers", KQArray{"media"}}});
        startHost();
        VXTestRegistryDevice device;
        device.pairingID = *KQUUID::initWithUUIDString(kWatch);
        device.properties = {{VXDevicePropertySystemVersion, "5.0"}, {VXDevicePropertySystemBuildVersion, "14R100"}};
        registry_ = VXTestRegistry::initListeningWithDevice(device);
    }
    // The host stops before the registry is released, and the base class cleans up last, reversing
    // the order of SetUp.
    void TearDown() override {
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }
    // The ok answer covers only the simulator taking the request. The agent's reply arrives later,
    // so callers poll watchStatus for it. A failed assertion here leaves this helper, not the
    // calling test.
    void ask(uint16_t type) {
        auto asked = simulator({{"op", "peer"},
                                {"name", "media"},
                                {"request", KQDictionary{{"op", "request"}, {"type", int64_t(type)}}}});
        ASSERT_TRUE(asked && asked->get("ok").boolValue());
    }
    KQDictionary watchStatus() {
        return peerStatus("media", kWatch);
    }

    std::shared_ptr<VXTestRegistry> registry_;
};

TEST_F(MediaLinkIntegrationTest, TheWatchGetsOriginsStateAndArtworkFromTheRealAgent) {
    // No process exists yet; together with the non-zero pid checked below, this shows that the
    // request itself launched the agent.
    EXPECT_EQ(jobPid(kLabel), 0);
    ask(QOBMessageTypeGetProxiedOrigins);
    ASSERT_TRUE(kqPollUntil([&] {
        auto origins = watchStatus().get("proxiedOrigins").arrayValue();
        return origins.count() == 1 &&
               origins[0].dictionaryValue().get("uniqueIdentifier").integerValue() == QOBLocalOriginIdentifier;
    }));
    // The property list calls this origin "Phone", but the local origin is reported under the
    // agent's own fixed display name.
    EXPECT_EQ(watchStatus().get("proxiedOrigins").arrayValue()[0].dictionaryValue().get("displayName").stringValue(),
              "Telvar");
    EXPECT_NE(jobPid(kLabel), 0);

    // The local origin's controller tells the watch its state once it is made; a get-state is answered again.
    auto setStates = [&] { return watchStatus().get("setStates").arrayValue(); };
    // The unasked state has to arrive before the count is taken, or it could be mistaken for the
    // answer to the request below.
    ASSERT_TRUE(kqPollUntil([&] { return setStates().count() > 0; }));
    const size_t before = setStates().count();
    ask(QOBMessageTypeGetState);
    // The answer has every part (a later eager update would carry no unchanged queue).
    ASSERT_TRUE(kqPollUntil([&] {
        auto all = setStates();
        // Starting at the earlier count skips the messages that came before the request: with one
        // already there, the search begins at index 1.
        for (size_t i = before; i < all.count(); ++i) {
            auto s = all[i].dictionaryValue();
            if (s.get("hasPlaybackQueue").boolValue() && s.get("title").stringValue() == "Northern Lights" &&
                s.get("originIdentifier").integerValue() == QOBLocalOriginIdentifier)
                return true;
        }
        return false;
    }));

    ask(QOBMessageTypeGetArtwork);
    ASSERT_TRUE(kqPollUntil([&] {
        auto artworks = watchStatus().get("artworks").arrayValue();
        return artworks.count() > 0 && artworks[0].dictionaryValue().get("data").isData();
    }));
    auto jpeg = watchStatus().get("artworks").arrayValue()[0].dictionaryValue().get("data").dataValue();
    auto source = GRImageSource::createWithData(jpeg);
    ASSERT_TRUE(source);
    // The longer side is scaled to 312 and the proportions are kept: 480 * 312 / 640 = 234.
    EXPECT_EQ(source->pixelWidth(), 312u);
    EXPECT_EQ(source->pixelHeight(), 234u);
    // Creating the image goes beyond the size checks above, which do not show that the pixels can
    // be decoded.
    ASSERT_TRUE(source->createImageAtIndex(0));
    EXPECT_EQ(watchStatus().get("malformed").unsignedValue(), 0u);

    // The watch's audio controls reach the phone's audio session and are answered.
    auto audio = [&](KQDictionary request) {
        // The count taken before sending is also the index of the answer: with two entries
        // present, the new one is all[2]. The lambda uses EXPECT because ASSERT needs a void
        // function; on a timeout it returns an empty dictionary, and the caller's checks then
        // fail.
        const size_t before = watchStatus().get("audio").arrayValue().count();
        auto sent = simulator({{"op", "peer"}, {"name", "media"}, {"request", KQDictionary{{"op", "audio"}, {"request", request}}}});
        EXPECT_TRUE(sent && sent->get("ok").boolValue());
        KQDictionary answer;
        EXPECT_TRUE(kqPollUntil([&] {
            auto all = watchStatus().get("audio").arrayValue();
            if (all.count() <= before) return false;
            answer = all[before].dictionaryValue();
            return true;
        }));
        return answer;
    };
    // These requests build on each other and must stay in order: the volume starts at 0.5, is set
    // to 0.75, and that value is what the refused request must leave in force.
    EXPECT_EQ(audio({{"kind", "getVolume"}}).get("volume").doubleValue(), 0.5);
    EXPECT_EQ(audio({{"kind", "setVolume"}, {"volume", 0.75}}).get("volume").doubleValue(), 0.75);
    // A refusal is still answered, with an error string and the unchanged volume, so the watch can
    // show the real level again.
    KQDictionary refused = audio({{"kind", "setVolume"}, {"volume", 3.0}});
    EXPECT_EQ(refused.get("volume").doubleValue(), 0.75);
    EXPECT_TRUE(refused.get("error").isString());
    // Picking one route must unpick the other, so the loop checks both entries: picked has to be
    // true for Receiver and false for the remaining one.
    KQDictionary routes = audio({{"kind", "pickRoute"}, {"portType", "Receiver"}});
    ASSERT_EQ(routes.get("routes").arrayValue().count(), 2u);
    for (const KQValue& route : routes.get("routes").arrayValue())
        EXPECT_EQ(route.dictionaryValue().get("picked").boolValue(),
                  route.dictionaryValue().get("portType").stringValue() == "Receiver");
    // This line comes from the agent's own log, so it shows that the volume request went through
    // the agent.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/veskamedialinkagent.log", "The watch set the volume to 0.75"));

    // SIGTERM ends the agent with status 0 and its own line.
    const pid_t pid = jobPid(kLabel);
    // The pid must be positive before it reaches kill, because kill with pid 0 would signal the
    // test's own process group.
    ASSERT_GT(pid, 0);
    std::error_code error;
    // The executable link confirms that the pid belongs to the agent binary itself, so the signal
    // and the exit status below concern the agent.
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(),
              "veskamedialinkagent");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    // The host may notice the exit a little later than the test does, so its job entry is polled
    // to 0 before its log is read for the status line.
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    EXPECT_NE(readRootFile("/var/log/kqhostd.log").find(std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"),
              std::string::npos);
    EXPECT_NE(readRootFile("/var/log/veskamedialinkagent.log").find("Received SIGTERM; exiting."), std::string::npos);
}

}  // namespace
