// zivacompaniond and a watch of the legacy protocol, through real processes:
// a paired-sync session makes the daemon announce its list (message 3); this
// test, playing the watch through the simulator, asks for the list (1), one
// photo (2) and its live-photo video (6, then the file 7) and reports the
// end (4); the fake coordinator sees the session complete.

#include "photos-sync/daemon/tests/ZivacompaniondTestSupport.h"
#include "photos-sync/legacy/ZIVALegacyRecords.h"
#include "photos-sync/library/KQUUID+Extras.h"

namespace {

// Plays the watch's side of the exchange. ask() sends a request frame and returns its identifier,
// and answerTo() uses that identifier to find the matching answer, so calls are chained as
// answerTo(ask(...)).
class ZivacompaniondLegacyIntegrationTest : public ziva_test::ZivacompaniondIntegrationTest {
protected:
    std::string watchSystemVersion() const override { return "3.0.0"; }

    // Sends a request from the watch; its identifier.
    static std::string ask(uint16_t id, const std::shared_ptr<WPCodable>& body, bool expectsResponse = true) {
        // A null body is sent as empty data, as the closing message of the session needs.
        auto sent = simulator({{"op", "send"}, {"kind", "data"}, {"service", ZIVAPhotosServiceIdentifier},
                               {"bytes", ZEKRequestFrame(id, 0, body ? body->data() : KQData{})}, {"expectsResponse", expectsResponse}});
        // An empty identifier means that the simulator did not accept the message.
        return sent && sent->get("ok").boolValue() ? sent->get("identifier").stringValue() : std::string();
    }
    // The body of the phone's answer to the watch's request.
    static std::optional<KQData> answerTo(const std::string& identifier) {
        // Matching on the identifier keeps announcements and answers to other requests out.
        auto frames = received(1, [&](const KQDictionary& d) { return d.get("inAnswerTo").stringValue() == identifier; });
        if (frames.empty()) return std::nullopt;
        auto frame = ZEKParseResponseFrame(frames[0].get("payload").dataValue());
        return frame ? std::optional<KQData>(frame->body) : std::nullopt;
    }
};

TEST_F(ZivacompaniondLegacyIntegrationTest, TheWatchFetchesTheListAPhotoAndItsVideoAndTheSessionCompletes) {
    auto coordinator = beginSession();

    // The message number alone is not enough: frames marked as responses are ruled out, so only a
    // message the phone started itself counts as the announcement.
    auto announced = received(1, [](const KQDictionary& d) {
        auto frame = ZEKParseRequestFrame(d.get("payload").dataValue());
        return frame && frame->messageID == ZIVALegacySyncNeededMessageID && !d.get("response").boolValue();
    });
    ASSERT_EQ(announced.size(), 1u);

    auto listBody = answerTo(ask(ZIVALegacySyncMessageID, ZIVALegacySyncRequest::init()));
    ASSERT_TRUE(listBody);
    auto list = ZIVALegacySyncResponse::initWithData(*listBody);
    ASSERT_TRUE(list && list->sync());
    auto uuids = list->sync()->assetUUIDArray();
    ASSERT_EQ(uuids.size(), 3u);
    // The order of the list matters here, since the live photo at index 1 is the one requested
    // below, both as a photo and as a video.
    EXPECT_EQ(uuids[1].UUIDString(), ziva_test::kLive);

    auto photo = ZIVALegacyAssetRequest::init();
    photo->setUuid(KQUUIDUuidData(uuids[1]));
    // One of one: a single photo is fetched in this run.
    photo->setProgress(1);
    photo->setProgressTotal(1);
    auto photoBody = answerTo(ask(ZIVALegacyAssetMessageID, photo));
    ASSERT_TRUE(photoBody);
    auto record = ZIVALegacyAssetResponse::initWithData(*photoBody);
    ASSERT_TRUE(record && record->asset() && record->asset()->representation());
    EXPECT_TRUE(record->asset()->glimraVideoExists());
    EXPECT_TRUE(GRImageSource::createWithData(*record->asset()->representation()->image()));

    auto video = ZIVALegacyGlimraVideoRequest::init();
    video->setUuid(KQUUIDUuidData(uuids[1]));
    auto videoBody = answerTo(ask(ZIVALegacyGlimraVideoMessageID, video));
    ASSERT_TRUE(videoBody);
    // The answer only reports success. The movie itself arrives separately as a resource transfer,
    // with metadata that ties it to the asset's UUID.
    EXPECT_TRUE(ZIVALegacyGlimraVideoResponse::initWithData(*videoBody)->success());
    auto files = received(1, [](const KQDictionary& d) { return d.get("kind").stringValue() == "resource"; });
    ASSERT_EQ(files.size(), 1u);
    KQDictionary metadata = files[0].get("metadata").dictionaryValue();
    EXPECT_EQ(metadata.get(ZEKFileMessageIDKey).unsignedValue(), ZIVALegacyGlimraVideoFileMessageID);
    EXPECT_EQ(metadata.get("uuid"), KQValue(KQUUIDUuidData(uuids[1])));
    EXPECT_EQ(metadata.get("sdt"), KQValue(0.25));
    const std::string movie = root() + "/legacy.mp4";
    KQData bytes = files[0].get("payload").dataValue();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before MDAsset opens it. Binary mode keeps the bytes unchanged.
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(MDAsset::assetWithURL(KQURL::fileURLWithPath(movie))->isPlayable());

    // No response is expected, so the returned identifier is dropped.
    ask(ZIVALegacySyncFinishedMessageID, nullptr, false);
    // Wait before reading the events; the coordinator runs its part asynchronously and the list
    // could otherwise be incomplete.
    ASSERT_TRUE(answered.waitFor(1));
    auto events = coordinator->events();
    // The begin event has to be the last one, so "sending complete" is searched for among all
    // events and not at a fixed position.
    EXPECT_EQ(events.back(), "begin YES");
    EXPECT_TRUE(std::find(events.begin(), events.end(), "sending complete") != events.end());
}

}  // namespace
