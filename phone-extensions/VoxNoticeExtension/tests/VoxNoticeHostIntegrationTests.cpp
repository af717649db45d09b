// The built voicemail notification extension loaded by notification-host, the
// notification-content-extension host, as a real process over a voicemail
// store the test writes first.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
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
        record.sender = "+14155550199";
        // As the example seeds it: three days before the host's clock (2024-01-02), so its date is a plain date.
        record.date = KQDate(725619600);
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
              (KQArray{"mediaPlayingStarted", "mediaPlayingPaused", "open kqdial://call?handle=%2B14155550199"}));
    EXPECT_EQ(report.get("responses").arrayValue(), KQArray{1});
    // The caller's number in its display form, as the voicemail list shows it, and the whole date.
    const auto texts = kqShownLabelTexts(report);
    for (const char* text : {"(415) 555-0199", "December 30, 2023"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    // The host fits the view's height to its content: every shown label lies inside the picture, with ink.
    KQExpectHostPictureShowsItsLabels(root() + "/notification.png", report);
    auto picture = KQReadPicture(root() + "/notification.png");
    ASSERT_TRUE(picture && picture->bitmap());
    const KQBitmap& bitmap = *picture->bitmap();
    // Each labelled region where its constraints put it, inside the fitted height and painted: the header 20
    // points in, the player's times after its button, the transcript under the player.
    struct Region {
        const char* name;
        std::function<bool(const std::string&)> matches;
        double x;  // its leading edge, or -1 when only its room matters
        bool found = false;
    } regions[] = {
        {"the caller's number", [](const std::string& t) { return t == "(415) 555-0199"; }, 20},
        {"the date", [](const std::string& t) { return t == "December 30, 2023"; }, 20},
        {"the elapsed time", [](const std::string& t) { return t == "0:03"; }, -1},
        {"the remaining time", [](const std::string& t) { return t == "-0:07"; }, -1},
        {"the transcript", [](const std::string& t) { return t.find("Call me back") != std::string::npos; }, 20},
    };
    for (const auto& value : report.get("labels").arrayValue()) {
        const KQDictionary label = value.dictionaryValue();
        const KQArray f = label.get("frame").arrayValue();
        if (f.size() != 4) continue;
        const GRRect frame{f[0].doubleValue(), f[1].doubleValue(), f[2].doubleValue(), f[3].doubleValue()};
        for (auto& region : regions) {
            if (region.found || !region.matches(label.get("text").stringValue())) continue;
            region.found = true;
            EXPECT_TRUE(label.get("shown").boolValue()) << region.name;
            if (region.x >= 0) {
                EXPECT_EQ(frame.x(), region.x) << region.name;
            }
            EXPECT_GE(frame.height(), 12) << region.name;
            EXPECT_GE(frame.minX(), 0) << region.name;
            EXPECT_LE(frame.maxX(), 359 - 16) << region.name << " stays inside its margin";
            EXPECT_LE(frame.maxY(), bitmap.height) << region.name << " lies inside the fitted height";
            EXPECT_GE(KQInkPixels(bitmap, frame), 20) << region.name << " is painted";
        }
    }
    for (const auto& region : regions) EXPECT_TRUE(region.found) << "no label shows " << region.name;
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
