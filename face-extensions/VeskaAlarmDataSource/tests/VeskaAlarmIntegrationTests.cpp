// The built plug-in loaded by relevance-host, the engine's stand-in, as a
// real process on a fresh root with a seeded alarm store.

#include <filesystem>
#include <fstream>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQJSON.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/alarms/GQAlarm.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQToolProcess.h"

namespace {

// Each test runs the host as a child process whose output lands in a file under the test's root,
// and learns what the plug-in did only by parsing that file.
class VeskaAlarmIntegrationTest : public KQIntegrationTest {
protected:
    pid_t spawnHost(std::vector<std::string> args) {
        // The host's path goes first and the plug-in bundle second; the options given by the test
        // follow them.
        args.insert(args.begin(), {KQ_RELEVANCE_HOST_PATH, KQ_VESKAALARM_BUNDLE});
        return kqSpawnTool(args, outPath());
    }
    static int finish(pid_t pid) { return kqFinishTool(pid); }
    std::string outPath() const { return root() + "/elements.jsonl"; }
    // One parsed line per answer the host printed.
    std::vector<KQArray> answers() const {
        // Reads the file from the start on each call, so the result grows while the host is
        // running. A file that is not there yet gives an empty list, which lets a test poll on the
        // size.
        std::ifstream in(outPath());
        std::vector<KQArray> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(KQJSON::valueWithData(KQData(line.begin(), line.end())).dictionaryValue().get("elements").arrayValue());
        return lines;
    }
    static void seed(const KQArray& alarms) {
        KQPlist::write(KQDictionary{{"alarms", alarms}}, KQRoot::resolve(GQAlarmStorePath), KQPlistFormat::XML);
    }
    static std::vector<std::string> ids(const KQArray& elements) {
        std::vector<std::string> got;
        for (const auto& element : elements) got.push_back(element.dictionaryValue().get("identifier").stringValue());
        return got;
    }
};

TEST_F(VeskaAlarmIntegrationTest, TheHostPrintsTodaysLiveElementsAndANewSetAfterTheStoreChanges) {
    std::filesystem::create_directories(KQRoot::resolve("/var/owner/Library/Alarms"));
    // The host shows today's alarms only: a snooze that ends after midnight
    // would be tomorrow's.
    ASSERT_TRUE(kqWaitUntilTodayLasts(std::chrono::seconds(120)));
    // Sixty seconds leave time to read both answers before the alarm rings, and stay inside the
    // 120 seconds of today secured above.
    const KQDate soon = KQDate::now().dateByAddingTimeInterval(60);
    // The snooze end decides when the first alarm rings, so its 06:00 may lie in the past. The
    // disabled one must not show up.
    seed({KQDictionary{{"alarmID", "snoozed"}, {"hour", 6}, {"minute", 0}, {"snoozedUntil", soon}},
          KQDictionary{{"alarmID", "off"}, {"hour", 23}, {"minute", 59}, {"enabled", false}}});
    // Both answers have to come from one run, so the second can only be caused by the change of
    // the store and not by a new start.
    pid_t pid = spawnHost({"--watch", "120", "--answers", "2"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(kqPollUntil([&] { return answers().size() >= 1; })) << readRootFile("/elements.jsonl");
    const auto first = answers()[0];
    ASSERT_EQ(ids(first), std::vector<std::string>{"com.orvane.VeskaAlarm.snoozed"});
    const auto content = first[0].dictionaryValue().get("content").dictionaryValue();
    EXPECT_EQ(content.get("header").dictionaryValue().get("text").stringValue(), "Snoozing");
    // Searches for the end of the path only, since the folders before it depend on where the
    // bundle was built.
    EXPECT_NE(content.get("headerImage").stringValue().find("VeskaAlarmDataSource.bundle/SG_sm_alarmscolor.png"),
              std::string::npos);
    EXPECT_EQ(first[0].dictionaryValue().get("action").dictionaryValue().get("url").stringValue(),
              "veskaalarm://list/snoozed");

    // The first alarm is repeated because seed replaces the whole store. Both alarms are set to
    // 06:00, so only the snooze ends, 60 and 65 seconds after the start, can put them in order.
    seed({KQDictionary{{"alarmID", "snoozed"}, {"hour", 6}, {"minute", 0}, {"snoozedUntil", soon}},
          KQDictionary{{"alarmID", "later"}, {"hour", 6}, {"minute", 0}, {"snoozedUntil", soon.dateByAddingTimeInterval(5)}}});
    ASSERT_TRUE(kqPollUntil([&] { return answers().size() >= 2; }));
    EXPECT_EQ(ids(answers()[1]), (std::vector<std::string>{"com.orvane.VeskaAlarm.snoozed", "com.orvane.VeskaAlarm.later"}));
    EXPECT_EQ(finish(pid), 0);
}

TEST_F(VeskaAlarmIntegrationTest, TheSampleSourceAnswersOneSevenOClockAlarm) {
    // No store is seeded, as the sample source needs none.
    pid_t pid = spawnHost({"--source", "sample"});
    ASSERT_GT(pid, 0);
    // Waiting for the exit first means the output is complete, so the answers can be read without
    // polling.
    ASSERT_EQ(finish(pid), 0);
    ASSERT_EQ(answers().size(), 1u);
    const auto element = answers()[0].firstObject().dictionaryValue();
    EXPECT_EQ(element.get("content").dictionaryValue().get("description1").dictionaryValue().get("text").stringValue(), "07:00");
    EXPECT_EQ(element.get("relevanceProviders").arrayValue().firstObject().dictionaryValue().get("position").doubleValue(), 1.0);
}

}  // namespace
