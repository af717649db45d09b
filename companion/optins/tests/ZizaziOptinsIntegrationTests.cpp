// The Zizazi program run headless as a real process, walking the setup
// flow's opt-in pages from the device-locating page to the summary.

#include "platform/testing/KQSessionProcessTest.h"

class ZizaziOptinsIntegrationTests : public KQSessionProcessTest {};

TEST_F(ZizaziOptinsIntegrationTests, TheOptinSessionWalksFromDeviceLocatingToTheSummary) {
    startHost();
    startSimulator();
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, read(KQ_TEST_OPTINS_SESSION).value_or("")), 0) << errors();
    const std::string log = errors();
    for (const char* line : {"Opt-in page ZEBLOCTOptinViewController: ", "Opt-in page ZEBDiagnosticsOptinViewController: \"Diagnostics\" style 86",
                             "Learn more ABOUT_DIAGNOSTICS_PRIVACY: 0 bullets", "Enabling SKWP for Companion.",
                             "Opt-in page ZEBUnifiedOptinFYIViewController: \"Shared Settings\" style 96"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Declined on the page, so the profile now says no.
    EXPECT_NE(log.find("Use Fresh State -> Wants Unified FYI Pane"), std::string::npos) << log;
    EXPECT_NE(read(reportPath()).value_or("").find("UXWindow"), std::string::npos);
}
