#include <gtest/gtest.h>

#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/kits/watchmedia/QOBPlaybackQueue.h"
#include "platform/kits/watchmedia/QOBRazorezavUpdater.h"
#include "platform/media/KQMediaRemote.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class WatchMediaTest : public KQTestEnvironment {};

TEST_F(WatchMediaTest, RecordsSurviveTheirEncoding) {
    QOBRazorezavGetStateMessage get;
    get.originIdentifier = QOBLocalOriginIdentifier;
    get.playbackQueueDigest = KQData(32, 7);
    auto getBack = QOBRazorezavGetStateMessage::initWithProtobufData(get.protobufData());
    ASSERT_TRUE(getBack);
    EXPECT_EQ(getBack->originIdentifier, get.originIdentifier);
    EXPECT_EQ(getBack->playbackQueueDigest, get.playbackQueueDigest);
    EXPECT_FALSE(getBack->nowPlayingInfoDigest);

    QOBSendCommandMessage command;
    command.command = 122;
    command.options = {{KQNowPlayingCommandOptionSendOptionsNumber, 4}};
    auto commandBack = QOBSendCommandMessage::initWithProtobufData(command.protobufData());
    ASSERT_TRUE(commandBack);
    EXPECT_EQ(commandBack->command, 122u);
    EXPECT_FALSE(commandBack->bundleID);
    EXPECT_EQ(commandBack->options, command.options);

    auto result = QOBSendCommandResultMessage::messageWithErrorCodeHandlerReturnStatusesOriginIdentifier(-3, {1, 2}, 42);
    auto resultBack = QOBSendCommandResultMessage::initWithProtobufData(result.protobufData());
    ASSERT_TRUE(resultBack);
    EXPECT_EQ(resultBack->errorCode, -3);
    EXPECT_EQ(resultBack->handlerReturnStatuses, (std::vector<int64_t>{1, 2}));

    QOBOriginInfo info;
    info.setUniqueIdentifier(int32_t(QOBLocalOriginIdentifier));
    info.setDisplayName("Telvar");
    info.setDeviceInfoData({1, 2});
    auto infos = QOBOriginInfoArrayFromProtobuf(QOBOriginInfoArrayToProtobuf({info, info}));
    ASSERT_TRUE(infos && infos->size() == 2);
    EXPECT_EQ((*infos)[1].displayName, "Telvar");
    EXPECT_EQ((*infos)[1].deviceInfoData, (KQData{1, 2}));

    const KQDictionary nowPlaying{{KQNowPlayingInfoTitle, "T"}, {KQNowPlayingInfoElapsedTime, 3.5},
                                  {KQNowPlayingInfoTimestamp, KQDate(100)}, {KQNowPlayingInfoIsMusicApp, true}};
    EXPECT_EQ(QOBNowPlayingInfoFromProtobuf(QOBNowPlayingInfoToProtobuf(nowPlaying)), nowPlaying);
}

TEST_F(WatchMediaTest, MalformedOrOversizedRecordsDecodeToNothing) {
    QOBSendCommandResultMessage many;
    many.handlerReturnStatuses.assign(QOBMaxStatuses + 1, 1);
    QOBRazorezavGetStateMessage longDigest;
    longDigest.nowPlayingInfoDigest = KQData(QOBMaxDigestLength + 1, 0);
    const KQData encoded = QOBRazorezavGetStateMessage{1, KQData(32, 1), {}, {}, {}}.protobufData();
    struct Case {
        const char* what;
        KQData bytes;
        bool (*decodes)(const KQData&);
    } cases[] = {
        {"truncated", KQData(encoded.begin(), encoded.end() - 3),
         [](const KQData& d) { return bool(QOBRazorezavGetStateMessage::initWithProtobufData(d)); }},
        {"length past the end", KQData{0x12, 0x7f, 0x00},
         [](const KQData& d) { return bool(QOBRazorezavGetStateMessage::initWithProtobufData(d)); }},
        {"digest too long", longDigest.protobufData(),
         [](const KQData& d) { return bool(QOBRazorezavGetStateMessage::initWithProtobufData(d)); }},
        {"origin of the wrong wire type", KQData{0x0a, 0x01, 0x00},
         [](const KQData& d) { return bool(QOBRazorezavGetStateMessage::initWithProtobufData(d)); }},
        {"too many statuses", many.protobufData(),
         [](const KQData& d) { return bool(QOBSendCommandResultMessage::initWithProtobufData(d)); }},
        {"options that are no dictionary", KQData{0x1a, 0x02, 'x', 'y'},
         [](const KQData& d) { return bool(QOBSendCommandMessage::initWithProtobufData(d)); }},
        {"overlong varint tag", KQData{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
         [](const KQData& d) { return bool(QOBSendCommandMessage::initWithProtobufData(d)); }},
        {"origin list entry past the end", KQData{0x0a, 0x05, 0x08},
         [](const KQData& d) { return bool(QOBOriginInfoArrayFromProtobuf(d)); }},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.decodes(c.bytes)) << c.what;
    // Unknown fields are skipped.
    KQData withUnknown = encoded;
    withUnknown.insert(withUnknown.end(), {0x48, 0x05});
    EXPECT_TRUE(QOBRazorezavGetStateMessage::initWithProtobufData(withUnknown));
}

TEST_F(WatchMediaTest, DigestsAreSHA256AndAbsentDataHasNone) {
    EXPECT_FALSE(QOBCreateDigestForData(std::nullopt));
    EXPECT_FALSE(QOBCreateDigestForData(KQData{}));
    auto digest = QOBCreateDigestForData(KQData{'a', 'b', 'c'});
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size(), 32u);
    EXPECT_EQ((*digest)[0], 0xba);
    EXPECT_EQ((*digest)[31], 0xad);
    EXPECT_TRUE(QOBDigestEqual(std::nullopt, std::nullopt));
    EXPECT_FALSE(QOBDigestEqual(digest, std::nullopt));
    EXPECT_TRUE(QOBDigestEqual(digest, QOBCreateDigestForData(KQData{'a', 'b', 'c'})));
}

TEST_F(WatchMediaTest, ADeltaListsTheOrderAndOnlyNewOrInvalidatedItems) {
    auto item = [](const std::string& id, const std::string& title) {
        return KQNowPlayingContentItem::create(id, {{KQNowPlayingInfoTitle, title}});
    };
    const std::vector<KQNowPlayingContentItemRef> before{item("a", "A"), item("b", "B")};
    const KQData full = QOBPlaybackQueue::fullDataOfItems(before);
    EXPECT_FALSE(QOBPlaybackQueue::deltaOfItems(before, full, {}));
    const std::vector<KQNowPlayingContentItemRef> after{item("b", "B2"), item("c", "C"), item("a", "A")};
    auto delta = QOBPlaybackQueue::deltaOfItems(after, full, {"b"});
    ASSERT_TRUE(delta);
    auto decoded = QOBPlaybackQueueData::decode(*delta);
    ASSERT_TRUE(decoded && decoded->isDelta);
    EXPECT_EQ(decoded->identifiers, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(decoded->metadata.size(), 2u);
    EXPECT_EQ(QOBNowPlayingInfoFromProtobuf(decoded->metadata["b"]).value()[KQNowPlayingInfoTitle].stringValue(), "B2");
    // Nothing received yet: every item goes.
    auto first = QOBPlaybackQueueData::decode(*QOBPlaybackQueue::deltaOfItems(after, std::nullopt, {}));
    EXPECT_EQ(first->metadata.size(), 3u);
}

TEST_F(WatchMediaTest, AnUpdaterAskedWhileRunningRunsOnceMoreAfterwards) {
    auto queue = KQQueue::serial("test.updater");
    int runs = 0;
    std::function<void()> pending;
    auto updater = QOBRazorezavUpdater::initWithQueueUpdateBlock(queue, [&](std::function<void()> done) {
        ++runs;
        pending = done;
    });
    updater->executeUpdateBlock();
    runUntilIdle();
    updater->executeUpdateBlock();
    updater->executeUpdateBlock();
    runUntilIdle();
    EXPECT_EQ(runs, 1);
    pending();
    runUntilIdle();
    EXPECT_EQ(runs, 2);
    pending();
    pending();  // a second call of one completion is ignored
    runUntilIdle();
    EXPECT_EQ(runs, 2);
}

}  // namespace
