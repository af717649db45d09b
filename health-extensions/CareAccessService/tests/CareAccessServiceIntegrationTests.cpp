// The authorization view service run as a real process on a fresh root: its
// stand-in host asks for health data twice, and then for documents.

#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

class CareAccessServiceIntegrationTests : public KQSessionProcessTest {
protected:
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_CARE_ACCESS_SERVICE_PATH, script); }
    std::string report() { return read(reportPath()).value_or(""); }
    // In the session's last report.
    size_t count(const std::string& text) {
        const std::string r = KQLastReportTree(report()), needle = "text=\"" + text + "\"";
        size_t n = 0;
        for (size_t at = r.find(needle); at != std::string::npos; at = r.find(needle, at + 1)) ++n;
        return n;
    }
};

// The shipped sessions themselves.
TEST_F(CareAccessServiceIntegrationTests, TwoHealthDataSheetsThenTheDocumentPicker) {
    // Each played with a report before its picture: the sheet's and the picker's pictures show their texts.
    auto played = KQReportBeforeEachPicture(read(KQ_TEST_CARE_ACCESS_SESSIONS "/health-data.json").value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    // Both sheets allowed through their bar buttons: the host heard one good ending, and shares no items.
    EXPECT_EQ(count("The health access sheet finished."), 1u) << report();
    EXPECT_EQ(report().find("items shared with"), std::string::npos) << report();

    played = KQReportBeforeEachPicture(read(KQ_TEST_CARE_ACCESS_SESSIONS "/documents.json").value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    EXPECT_EQ(count("The health access sheet finished."), 1u) << report();
    // The second of the two items, tapped on before Done.
    EXPECT_EQ(count("1 of 2 items shared with com.example.runner."), 1u) << report();
}

TEST_F(CareAccessServiceIntegrationTests, AStepWithoutAServiceStopsTheSession) {
    EXPECT_EQ(play(R"([{"step": "careAccessShow"}])"), 2);
    EXPECT_NE(errors().find("there is no authorization service"), std::string::npos) << errors();
}
