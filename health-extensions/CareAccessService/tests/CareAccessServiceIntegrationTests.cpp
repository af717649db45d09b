// The authorization view service run as a real process on a fresh root: its
// stand-in host asks for health data twice, and then for documents.

#include "platform/testing/KQSessionProcessTest.h"

class CareAccessServiceIntegrationTests : public KQSessionProcessTest {
protected:
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_CARE_ACCESS_SERVICE_PATH, script); }
    std::string report() { return read(reportPath()).value_or(""); }
    size_t count(const std::string& text) {
        const std::string r = report(), needle = "text=\"" + text + "\"";
        size_t n = 0;
        for (size_t at = r.find(needle); at != std::string::npos; at = r.find(needle, at + 1)) ++n;
        return n;
    }
};

// The shipped sessions themselves.
TEST_F(CareAccessServiceIntegrationTests, TwoHealthDataSheetsThenTheDocumentPicker) {
    ASSERT_EQ(play(read(KQ_TEST_CARE_ACCESS_SESSIONS "/health-data.json").value_or("")), 0) << errors();
    EXPECT_EQ(count("didFinishWithError: none"), 1u) << report();

    ASSERT_EQ(play(read(KQ_TEST_CARE_ACCESS_SESSIONS "/documents.json").value_or("")), 0) << errors();
    EXPECT_EQ(count("didFinishWithError: none"), 1u) << report();
    EXPECT_EQ(count("object statuses for com.example.runner: 1 2"), 1u) << report();
}

TEST_F(CareAccessServiceIntegrationTests, AStepWithoutAServiceStopsTheSession) {
    EXPECT_EQ(play(R"([{"step": "careAccessShow"}])"), 2);
    EXPECT_NE(errors().find("there is no authorization service"), std::string::npos) << errors();
}
