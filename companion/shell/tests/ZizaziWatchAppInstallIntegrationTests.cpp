// A watch app installed from its row on the simulated watch: the app asks the watch over the device
// link, the watch's progress reports reach the row, and its answer is the app's final state.

#include "companion/shell/tests/ZizaziPairingIntegrationFixture.h"
#include "platform/plist/KQJSON.h"

namespace {

constexpr const char kWatch[] = "5A1D0E2C-0000-4000-8000-00000000A11C";
constexpr const char kZed[] = "com.example.zed.tocksetapp";

// Pairs a simulated watch, plays a session of UI steps, then compares three views of one install:
// the session's report, the app's stored record and the watch's own status. The helpers read files
// the earlier steps wrote, so they belong after playSession.
class ZizaziWatchAppInstallIntegrationTests : public ZizaziPairingIntegrationTests {
protected:
    // The report's install section of Zed: {posted, shown, state}.
    KQDictionary installReport() {
        const std::string report = read(reportPath()).value_or("");
        const std::string heading = std::string("# install progress ") + kZed + "\n";
        const size_t at = report.find(heading);
        // A missing report reads as empty text, so it ends here too and the caller gets an empty
        // dictionary instead of a crash.
        if (at == std::string::npos) return {};
        const size_t from = at + heading.size();
        // The section's body is the one line under the heading. On a last line without a newline,
        // find gives npos and substr takes the rest of the text.
        const std::string line = report.substr(from, report.find('\n', from) - from);
        return KQJSON::valueWithData(KQData(line.begin(), line.end())).dictionaryValue();
    }
    // The size is checked fatally before the loop so that posted[i] stays in range. That failure
    // returns from this helper only; the calling test goes on to its next checks.
    void expectPosted(const KQDictionary& install, const std::vector<double>& expected) {
        const KQArray posted = install.get("posted").arrayValue();
        ASSERT_EQ(posted.size(), expected.size()) << read(reportPath()).value_or("");
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(posted[i].doubleValue(), expected[i], 1e-9) << "step " << i;
    }
    int64_t recordedState() {
        const KQDictionary stored = KQPlist::read(root() + "/var/owner/Library/WatchAppRecords/WatchApps.plist").dictionaryValue();
        return stored.get(watch_).dictionaryValue().get("apps").dictionaryValue().get(kZed).dictionaryValue().get("serverStatus").integerValue();
    }
    // A fatal assertion leaves just this function, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void pairAndSeed() {
        ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
        ASSERT_NO_FATAL_FAILURE(seedWatchApps(watch_));
    }
    std::string watch_;
};

// The shipped session on the shipped watch: both phases fill the row's circle to 100, and the app is installed.
TEST_F(ZizaziWatchAppInstallIntegrationTests, TheShippedSessionSeesTheWatchsProgressToTheEnd) {
    ASSERT_NO_FATAL_FAILURE(pairAndSeed());
    ASSERT_EQ(playSession(KQ_TEST_WATCH_APP_INSTALL_SESSION, std::chrono::seconds(150)), 0) << errors();
    const KQDictionary install = installReport();
    // The circle's values join two phases: the first runs 0, 27, 54 and the second 54, 77, 100.
    // Half of the second is 54 + 46 / 2 = 77; the repeated 54 is one phase ending and the next
    // beginning.
    expectPosted(install, {0, 27, 54, 54, 77, 100});
    EXPECT_NEAR(install.get("shown").doubleValue(), 100, 1e-9) << "the row's cell took the last report";
    EXPECT_EQ(install.get("state").integerValue(), 2);
    EXPECT_EQ(recordedState(), 2);
    const KQDictionary watchSide = peerStatus("appinstall", kWatch);
    EXPECT_EQ(watchSide.get("installed").arrayValue(), KQArray{kZed});
    EXPECT_TRUE(watchSide.get("failed").arrayValue().empty());
}

// A watch whose script fails Zed halfway through installing it.
class ZizaziFailingWatchAppInstallIntegrationTests : public ZizaziWatchAppInstallIntegrationTests {
protected:
    KQDictionary watchScript() override {
        return shippedScriptWithWatches([](KQArray& watches) {
            // This is a copy of the first watch, so the edit counts only once it is put back; the
            // array then holds that watch alone.
            KQDictionary watch = watches[0].dictionaryValue();
            const KQDictionary failure{{"Phase", 2}, {"Progress", 50}, {"Error", "not enough space on the watch"}};
            watch.set("AppInstall", KQDictionary{{"Failures", KQDictionary{{kZed, failure}}}});
            watches = KQArray{watch};
        });
    }
};

TEST_F(ZizaziFailingWatchAppInstallIntegrationTests, AnInstallTheWatchFailsStopsItsProgressAndLeavesTheAppAvailable) {
    ASSERT_NO_FATAL_FAILURE(pairAndSeed());
    const std::string session = root() + "/failing-install.json";
    write(session, R"([
        {"step": "companionState", "root": "ZEBTabBarController", "presented": "none"},
        {"step": "appState", "id": "com.example.zed", "state": 3, "seconds": 30},
        {"step": "appInstall", "id": "com.example.zed"},
        {"step": "appProgress", "id": "com.example.zed", "state": 3, "seconds": 60},
        {"step": "appState", "id": "com.example.zed", "state": 3, "seconds": 30},
        {"step": "report"}
    ])");
    ASSERT_EQ(playSession(session.c_str(), std::chrono::seconds(150)), 0) << errors();
    const KQDictionary install = installReport();
    // The script fails phase 2 at 50, which is 77 on the circle, so 100 is never posted. State 3
    // holds before and after the attempt, so this list is what shows that an install really ran.
    expectPosted(install, {0, 27, 54, 54, 77});
    EXPECT_EQ(install.get("state").integerValue(), 3);
    EXPECT_EQ(recordedState(), 3);
    EXPECT_NE(errors().find(std::string("The watch did not install ") + kZed + ": not enough space on the watch"), std::string::npos)
        << errors();
    EXPECT_EQ(peerStatus("appinstall", kWatch).get("failed").arrayValue(), KQArray{kZed});
}

}  // namespace
