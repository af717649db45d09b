// The built voicemail notification extension loaded by notification-host, the
// notification-content-extension host, as a real process over a voicemail
// store the test writes first.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/testing/KQPictureCheck.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQHostReport.h"
#include "platform/testing/VMTestVoicemailServer.h"

namespace {

// A 16-bit 8 kHz mono WAV file of silence.
std::string silence(double seconds)
{
    const uint32_t samples = static_cast<uint32_t>(seconds * 8000), bytes = samples * 2;
    std::string out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff)); };
    auto put16 = [&](uint16_t v) { out.push_back(char(v & 0xff)), out.push_back(char(v >> 8)); };
    out += "RIFF", put32(36 + bytes), out += "WAVEfmt ", put32(16), put16(1), put16(1), put32(8000), put32(16000),
        put16(2), put16(16), out += "data", put32(bytes);
    out.append(bytes, '\0');
    return out;
}

class VoxNoticeHostIntegrationTest : public KQIntegrationTest {
protected:
    void seed()
    {
        VMTestVoicemailServer store;
        VMStoreRecord record;
        record.identifier = 1;
        record.sender = "+15550100";
        record.date = KQDate::now();
        record.duration = 10;
        record.dataAvailable = true;
        record.transcript = "Call me back";
        record.transcriptConfidence = 0.9f;
        store.addVoicemail(record, silence(10));
    }
    KQDictionary play(const std::string& session, int expectedStatus = 0)
    {
        const std::string reportPath = root() + "/report.json";
        const pid_t pid = kqSpawnTool({KQ_NOTIFICATION_HOST_PATH, KQ_VOX_NOTICE_BUNDLE, "--session", session, "--report", reportPath,
                                       "--png", root() + "/notification.png"},
                                      root() + "/stdout.txt", root() + "/stderr.txt");
        EXPECT_EQ(pid > 0 ? kqFinishTool(pid) : -2, expectedStatus) << kqReadTextFile(root() + "/stderr.txt");
        return kqReadJSONReport(reportPath);
    }
};

TEST_F(VoxNoticeHostIntegrationTest, TheExampleSessionShowsPlaysAndCallsBack)
{
    seed();
    const auto report = play(KQ_VOX_NOTICE_SESSION);
    EXPECT_TRUE(report.get("completed").boolValue()) << report.get("failure").stringValue();
    EXPECT_EQ(report.get("events").arrayValue(),
              (KQArray{"mediaPlayingStarted", "mediaPlayingPaused", "open kqdial://call?handle=%2B15550100"}));
    EXPECT_EQ(report.get("responses").arrayValue(), KQArray{1});
    const auto texts = kqShownLabelTexts(report);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "+15550100"), texts.end());
    // The host fits the view's height to its content: every shown label lies inside the picture, with ink.
    KQExpectHostPictureShowsItsLabels(root() + "/notification.png", report);
    auto picture = KQReadPicture(root() + "/notification.png");
    ASSERT_TRUE(picture && picture->bitmap());
    const double scale = double(picture->bitmap()->width) / 359;
    bool caller = false;
    for (const auto& value : report.get("labels").arrayValue()) {
        const KQDictionary label = value.dictionaryValue();
        const KQArray f = label.get("frame").arrayValue();
        if (label.get("text").stringValue() != "+15550100" || f.size() != 4) continue;
        const GRRect frame{f[0].doubleValue() * scale, f[1].doubleValue() * scale, f[2].doubleValue() * scale, f[3].doubleValue() * scale};
        EXPECT_LE(frame.maxY(), picture->bitmap()->height + 0.5) << "the caller's number inside the picture";
        EXPECT_GE(KQInkPixels(*picture->bitmap(), frame), 20) << "the caller's number is drawn";
        caller = true;
    }
    EXPECT_TRUE(caller) << "no label with the caller's number";
}

TEST_F(VoxNoticeHostIntegrationTest, AnotherSchemeIsNeverOpenedAndTheEndOfTheItemPauses)
{
    seed();
    const std::string session = root() + "/session.json";
    std::ofstream(session) << R"({"steps": [
        {"step": "deliver", "userInfo": {"VMVoicemailIdentifier": 1, "WXDialRequestURL": "https://example.invalid/"}},
        {"step": "media"}, {"step": "wait", "seconds": 12},
        {"step": "action", "identifier": "XNCallPinwallActionIdentifier"}, {"step": "fly"}]})";
    const auto report = play(session, 1);
    EXPECT_EQ(report.get("failure").stringValue(), "step 5: unknown step \"fly\"");
    EXPECT_EQ(report.get("events").arrayValue(), (KQArray{"mediaPlayingStarted", "mediaPlayingPaused"}));
    EXPECT_EQ(report.get("responses").arrayValue(), KQArray{1});
}

}  // namespace
