#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/media/KQMediaRemote.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQMediaRemoteFixtureTest : public KQTestEnvironment {};

// A root written under an earlier layout spells the now-playing keys with another prefix: the
// service reads them under their current names, and leaves keys of other kinds as they are.
TEST_F(KQMediaRemoteFixtureTest, ReadsNowPlayingKeysOfAnEarlierLayoutUnderTheirCurrentNames) {
    std::filesystem::create_directories(root() + "/etc");
    const KQDictionary item{{"Identifier", "track-1"},
                            {"Info", KQDictionary{{"KQEarlierNowPlayingInfoTitle", "Northern Lights"},
                                                  {KQNowPlayingInfoArtist, "The Band"},
                                                  {"Rating", 4}}}};
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"NowPlaying", KQDictionary{{"1", KQDictionary{{"Items", KQArray{item}}}}}}},
                               KQRoot::resolve("/etc/media-remote.plist"), KQPlistFormat::XML));
    auto remote = KQMediaRemote::sharedInstance();
    const auto items = remote->playbackQueueItemsForOrigin(remote->localOrigin());
    ASSERT_EQ(items.size(), 1u);
    const KQDictionary info = items[0]->nowPlayingInfo();
    EXPECT_EQ(info.get(KQNowPlayingInfoTitle).stringValue(), "Northern Lights");
    EXPECT_EQ(info.get(KQNowPlayingInfoArtist).stringValue(), "The Band");
    EXPECT_EQ(info.get("Rating").integerValue(), 4);
    EXPECT_FALSE(info.contains("KQEarlierNowPlayingInfoTitle"));
}

}  // namespace
