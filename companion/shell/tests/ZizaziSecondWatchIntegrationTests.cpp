// A second watch set up through the app next to the first, restored from it:
// the backup daemon runs as a real process under the launch host.

#include "companion/shell/tests/ZizaziPairingIntegrationFixture.h"
#include "platform/kits/backup/JXManager.h"

namespace {

constexpr const char kFirst[] = "5A1D0E2C-0000-4000-8000-0000000051A1";
constexpr const char kSecond[] = "5A1D0E2C-0000-4000-8000-0000000051B2";

class ZizaziSecondWatchIntegrationTests : public ZizaziManualPairingIntegrationTests {
protected:
    void installMoreDaemons() override {
        // The backup kit's bundle, with the domains a restore leaves behind, comes with the fixture's libraries.
        installDaemonFolder(KQ_TEST_BACKUP_FOLDER);
    }
    // What the simulated watch holds of a synced domain.
    static KQDictionary watchDomain(const char* watch, const char* domain) {
        auto status = simulator({{"op", "status"}});
        return status ? status->get("syncedDomains").dictionaryValue().get(watch).dictionaryValue().get(domain).dictionaryValue()
                      : KQDictionary{};
    }
};

// The first watch is set up on the right wrist with the crown on the left; the second, picked by its
// own passkey, restores from the first watch's card, so it gets both choices without being asked and
// is told its crown is on the left.
TEST_F(ZizaziSecondWatchIntegrationTests, TheSecondWatchRestoresFromTheFirstAndIsToldItsCrownSide) {
    ASSERT_EQ(playSession(KQ_TEST_PAIR_NEW_WATCH_SESSION, std::chrono::seconds(240)), 0) << errors();
    const int status = playSession(KQ_TEST_PAIR_SECOND_WATCH_SESSION, std::chrono::seconds(240));
    const std::string log = errors();
    const std::string report = read(reportPath()).value_or("");
    ASSERT_EQ(status, 0) << log << report;
    EXPECT_NE(report.find("Currently Paired"), std::string::npos) << "the first watch's card\n" << report;
    EXPECT_NE(log.find("Begin Restore from Other Paired Device"), std::string::npos) << log;
    EXPECT_NE(log.find("Restore from Other Paired Device Complete"), std::string::npos) << log;
    const std::string daemon = readRootFile("/var/log/veskabackupd.log");
    EXPECT_NE(daemon.find("Found device (Alpha)"), std::string::npos) << daemon;
    EXPECT_NE(daemon.find("Found device (Bravo)"), std::string::npos) << daemon;

    const KQDictionary restored = watchDomain(kSecond, "com.orvane.veska");
    EXPECT_TRUE(restored.get("wornOnRightArm").boolValue()) << KQValue(restored).description();
    EXPECT_TRUE(restored.get("invertUI").boolValue()) << KQValue(restored).description();
    EXPECT_EQ(peerStatus("setup", kSecond)["crownSide"], KQValue(int64_t(1))) << "the crown on the left";
    EXPECT_EQ(peerStatus("setup", kFirst)["crownSide"], KQValue(int64_t(1))) << "told by the crown page";
    // The app's setup link follows the registry to the second watch: its own setup side answered.
    const KQArray asked = peerStatus("setup", kSecond)["requests"].arrayValue();
    for (const char* request : {"offlineTerms", "prepareForInitialSync"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), KQValue(request)), asked.end()) << request;

    ASSERT_EQ(kqpair({"list"}), 0);
    const std::string listed = read(root() + "/kqpair.txt").value_or("");
    EXPECT_NE(listed.find("name=Alpha advertisedName=AlphaDFC systemVersion=9.0.0 paired=yes active=no"), std::string::npos)
        << listed;
    EXPECT_NE(listed.find("name=Bravo advertisedName=BravoDAB systemVersion=9.0.0 paired=yes active=yes"), std::string::npos)
        << listed;
}

}  // namespace
