// The Zizazi program run headless as a real process, walking the setup
// flow's opt-in pages from the device-locating page to the summary, then on
// through the passcode and unlock pages with the watch's reports.

#include <filesystem>

#include "platform/device/KQDeviceManagement.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQSessionProcessTest.h"

class ZizaziOptinsIntegrationTests : public KQSessionProcessTest {};

TEST_F(ZizaziOptinsIntegrationTests, TheOptinSessionWalksFromDeviceLocatingThroughThePasscodeAndUnlockPages) {
    // A phone with a passcode (a watch passcode made leads on to unlocking with the phone) and with its voice
    // assistant on, in English; without a watch that offers the assistant, its page only tells of it.
    std::filesystem::create_directories(root() + "/etc");
    std::filesystem::create_directories(root() + "/var/owner/Library/Preferences");
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Capabilities", KQArray{"watch-companion", "assistant", "dictation"}},
                                            {"Passcode", KQDictionary{{"PasscodeSet", true}}}},
                               root() + "/etc/device.plist", KQPlistFormat::XML));
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"PhoneLanguages", KQArray{"en-US", "en-GB"}},
                                            {"DictationLanguages", KQArray{"en-US", "en-GB"}}, {"CurrentLanguage", "en-US"}},
                               root() + "/etc/assistant.plist", KQPlistFormat::XML));
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Assistant Enabled", true}},
                               root() + "/var/owner/Library/Preferences/com.orvane.assistant.support.plist"));
    startHost();
    startSimulator();
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, read(KQ_TEST_OPTINS_SESSION).value_or("")), 0) << errors();
    const std::string log = errors();
    for (const char* line : {"Opt-in page ZEBLOCTOptinViewController: ", "Vokra enabled on Phone; Setting FYI: (YES)",
                             "Opt-in page ZEBVokraOptinViewController: ", "Opt-in page ZEBDictationOptinViewController: ",
                             "Opt-in page ZEBDiagnosticsOptinViewController: \"Diagnostics\" style 86",
                             "Learn more About Diagnostics and Privacy: 0 bullets", "Enabling SKWP for Companion.",
                             "Opt-in page ZEBUnifiedOptinFYIViewController: \"Shared Settings\" style 96",
                             "Opt-in page ZEBPasscodeChoiceViewController: \"Watch Passcode\" style 90; buttons suggested=Create a Passcode", "The watch reports passcodeCreated",
                             "passcodeCreationComplete]_block_invoke",
                             "ZEBUnlockPlaceholderViewController controllerNeedsToRun YES", "push controller type 15",
                             "Opt-in page ZEBUnlockPlaceholderViewController: \"Unlock with Phone\" style 64; buttons ",
                             "The watch reports unlockPaired"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The assistant's page told of it in its summary style; dictation, accepted, is on from then on.
    const size_t vokra = log.find("Opt-in page ZEBVokraOptinViewController: ");
    ASSERT_NE(vokra, std::string::npos);
    // The assistant's notice offers what applies: its OK alone.
    const std::string vokraLine = log.substr(vokra, log.find('\n', vokra) - vokra);
    EXPECT_TRUE(vokraLine.ends_with(" style 96; buttons okay=OK")) << vokraLine;
    EXPECT_EQ(KQPlist::read(root() + "/var/owner/Library/Preferences/com.orvane.assistant.support.plist")
                  .dictionaryValue()
                  .get("Dictation Enabled")
                  .boolValue(),
              true);
    // Declined on the page, so the profile now says no.
    EXPECT_NE(log.find("Use Fresh State -> Wants Unified FYI Pane"), std::string::npos) << log;
    // Diagnostics, declined on their page, are off for every other program: this one reads the no.
    EXPECT_EQ(KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowDiagnosticSubmission),
              KQRestrictionValue::Forbidden);
    // The placeholder finished: the flow map goes on past the pages this watch does not need (the payment
    // and cellular plan pages among them) to the next page it shows.
    const size_t unlocked = log.find("The watch reports unlockPaired");
    EXPECT_NE(log.find("Skipping Orvane Pay", unlocked), std::string::npos) << log;
    EXPECT_NE(log.find("push controller type", log.find("Skipping Orvane Pay", unlocked)), std::string::npos) << log;
    EXPECT_NE(read(reportPath()).value_or("").find("UXWindow"), std::string::npos);
}
