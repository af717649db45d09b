// The paired device list of the companion app as a real process over two watches that kqpair
// paired: opened by its URL, it switches the registry daemon's active watch and unpairs the other
// one through that watch's own page.

#include <sstream>

#include "companion/shell/tests/ZizaziPairingIntegrationFixture.h"

namespace fs = std::filesystem;

namespace {

// The lines of `kqpair list` that show a paired watch.
std::vector<std::string> pairedLines(const std::string& listed) {
    std::vector<std::string> lines;
    std::istringstream in(listed);
    for (std::string line; std::getline(in, line);)
        if (line.find(" paired=yes") != std::string::npos) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(ZizaziTwoWatchIntegrationTests, TheListOpenedByItsURLSwitchesWatchesAndUnpairsTheOtherThroughItsPage) {
    ASSERT_NO_FATAL_FAILURE(pairBothWatches());
    const int status = playSession(KQ_TEST_SWITCH_AND_UNPAIR_SESSION, std::chrono::seconds(240));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Switched to Device -> "), std::string::npos) << log;
    EXPECT_NE(log.find("Unpair succeeded!"), std::string::npos) << log;
    // The first report is taken while unpairing; the rows that show and the second report, on the list
    // opened again afterwards.
    const std::string report = read(reportPath()).value_or("");
    const size_t rows = report.find("table rows");
    ASSERT_NE(rows, std::string::npos) << report;
    EXPECT_NE(report.substr(0, rows).find("text=\"Unpairing\""), std::string::npos) << report;
    const std::string after = report.substr(rows);
    EXPECT_EQ(after.find("Unpairing"), std::string::npos) << report;
    EXPECT_NE(after.find("row 0 \"Watch | "), std::string::npos) << "the list shows on screen: " << report;
    EXPECT_EQ(after.find("Second Watch"), std::string::npos) << report;

    fs::remove(root() + "/kqpair.txt");
    ASSERT_EQ(kqpair({"list"}), 0) << read(root() + "/kqpair.txt").value_or("");
    const auto paired = pairedLines(read(root() + "/kqpair.txt").value_or(""));
    ASSERT_EQ(paired.size(), 1u) << read(root() + "/kqpair.txt").value_or("");
    EXPECT_NE(paired[0].find(" name=Watch "), std::string::npos) << paired[0];
    EXPECT_NE(paired[0].find("active=yes"), std::string::npos) << paired[0];
}
