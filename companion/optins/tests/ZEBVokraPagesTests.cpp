/*
 * Checks when the assistant, dictation and summary pages of the setup flow apply, what they show
 * and what a choice stores. Whether a page runs follows from the phone's and watch's language
 * support, device capabilities, the profile's restrictions and the switch already stored in the
 * preferences. A switch that is already on moves the matter to the summary page, and the dictation
 * page steps back where the assistant can be offered. Assistant state is shared by the whole
 * process, so tests reset it before setting up a new situation, then apply language support and
 * switches again.
 */
#include <gtest/gtest.h>

#include "companion/optins/ZEBUnifiedOptinFYIViewController.h"
#include "companion/optins/ZEBVokraOptinViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/assistant/KQAssistant.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// The watch capability that the dictation page depends on; the table below gives it to the watch
// or withholds it.
constexpr const char WatchDictation[] = "41453C7F-5D99-4842-9DE4-F37E3A4D9D50";

// Asks the class by selector name instead of calling the C++ static directly, so the selector has
// to be registered for the class as well as give the right answer.
bool classAnswer(const KQClass* cls, const char* selector) {
    return KQClassHooks::performClassSelector(cls, selector).boolValue();
}

// A phone in "en_US" with assistant services; the watch on 7.0.
class ZEBVokraPagesTests : public ZEBOptinTest {
protected:
    // The base set-up comes first because the lines below use its registry and watch. The final
    // run to idle lets the new watch version settle before a test reads it.
    void SetUp() override {
        ZEBOptinTest::SetUp();
        KQAssistantTesting::reset();
        KQLocale::setCurrentLocaleIdentifier("en_US");
        registry->setSystemVersion(watch, "7.0");
        KQDeviceTesting::setCapability(KQDeviceCapabilityAssistant, true);
        KQDeviceTesting::setCapability(KQDeviceCapabilityDictation, true);
        runUntilIdle();
    }
    // Language support, switches and restrictions set through the testing interface outlive a test
    // unless they are reset here.
    void TearDown() override {
        KQAssistantTesting::reset();
        ZEBOptinTest::TearDown();
    }
    // The watch side is given as the first version that supports the language. Against the
    // fixture's 7.0 watch, 6.0 means supported and 8.0 means not yet.
    static void support(bool phone, bool watchSide) {
        KQAssistantTesting::setPhoneLanguageSupported("en-US", phone);
        KQAssistantTesting::setWatchLanguageSupported("en-US", watchSide ? "6.0" : "8.0");
    }
    static KQAssistantPreferences& preferences() { return KQAssistantPreferences::sharedPreferences(); }
};

// The underscore becomes a hyphen, whatever follows the @ is dropped, and a bare language stays as
// it is. An empty locale gives no value at all rather than an empty string, which is what keeps
// the dictation page away when there is no locale.
TEST_F(ZEBVokraPagesTests, TheLanguageIdentifierOfALocale) {
    EXPECT_EQ(KQAssistantLanguageIdentifierForLocale("en_US"), "en-US");
    EXPECT_EQ(KQAssistantLanguageIdentifierForLocale("fr_CA@calendar=gregorian"), "fr-CA");
    EXPECT_EQ(KQAssistantLanguageIdentifierForLocale("de"), "de");
    EXPECT_EQ(KQAssistantLanguageIdentifierForLocale(""), std::nullopt);
}

// The offer needs phone language, watch language, the device capability and a profile that does
// not forbid it. The page runs when switch and offer disagree: off with an offer asks, on without
// an offer gives notice. When both are true the summary takes over, and when both are false there
// is nothing to say.
TEST_F(ZEBVokraPagesTests, TheAssistantPageRunsByOfferAndSwitchAfterTheRestrictionTest) {
    struct Case {
        const char* name;
        bool enabled, phone, watchSide, capability;
        // In these rows 0 and 1 leave the offer open and 2 rules it out.
        int32_t allowed;
        bool offer, runs, wantsFYI;
    };
    for (const Case& c : std::vector<Case>{
             {"off, nothing to offer", false, true, false, true, 0, false, false, false},
             {"off, asks", false, true, true, true, 0, true, true, false},
             {"on, the summary covers it", true, true, true, true, 1, true, false, true},
             {"on, the watch cannot offer it", true, true, false, true, 0, false, true, false},
             {"on, the phone's language unsupported", true, false, true, true, 0, false, true, false},
             {"off, no assistant capability", false, true, true, false, 0, false, false, false},
             {"off, the profile forbids it", false, true, true, true, 2, false, false, false},
             {"on, the profile forbids it", true, true, true, true, 2, false, true, false}}) {
        SCOPED_TRACE(c.name);
        // Has to come before the set-up lines: the previous pass ended with the assistant
        // restricted, which would keep the page from running in this one.
        KQAssistantTesting::reset();
        support(c.phone, c.watchSide);
        preferences().setAssistantIsEnabled(c.enabled);
        KQDeviceTesting::setCapability(KQDeviceCapabilityAssistant, c.capability);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowAssistant, c.allowed);
        EXPECT_EQ(ZEBShouldOfferVokra(), c.offer);
        EXPECT_EQ(classAnswer(ZEBVokraOptinViewController::kqClass(), "controllerNeedsToRun"), c.runs);
        EXPECT_EQ(classAnswer(ZEBVokraOptinViewController::kqClass(), "wantsUnifiedFYI"), c.wantsFYI);
        // Restriction outranks everything else, so even the rows that ran a moment ago must now
        // answer no. It is set last because it would spoil the checks above.
        KQAssistantTesting::setRestricted(true);
        EXPECT_FALSE(ZEBVokraOptinViewController::controllerNeedsToRun());
    }
    EXPECT_TRUE(log().contains("phoneLanguageCode: en-US, watchProductName"));
    EXPECT_TRUE(log().contains("watchProductVersion 7.0; shouldOfferVokra: 1, phoneError: (null); watchError: (null)"));
}

// What the device supports comes from its assistant state file, read on first use.
TEST_F(ZEBVokraPagesTests, TheDevicesAssistantStateDecidesWhetherTheAssistantIsOffered) {
    writeFile(KQAssistantStatePath, *KQPlist::dataFromValue(
                                        KQValue(KQDictionary{{"PhoneLanguages", KQArray{"en-US"}},
                                                             {"WatchLanguages", KQDictionary{{"en-US", "6.5"}}},
                                                             {"DictationLanguages", KQArray{"en-US"}},
                                                             {"CurrentLanguage", "en-US"}}),
                                        KQPlistFormat::XML));
    // The state is read once and then kept. The reset drops what was held, so the next question
    // reads the file just written.
    KQAssistantTesting::reset();
    EXPECT_TRUE(ZEBShouldOfferVokra()) << "a 7.0 watch from 6.5 on";
    EXPECT_TRUE(ZEBVokraOptinViewController::controllerNeedsToRun());
    EXPECT_EQ(KQAssistantConnection::currentLanguageCode(), "en-US");
    EXPECT_TRUE(KQDictationConnection::dictationIsSupportedForLanguageCode("en-US", nullptr));
    // No reset here: the language data stays the same and only the watch changes. The file asks
    // for 6.5, so 7.0 was enough and 6.0 is not.
    registry->setSystemVersion(watch, "6.0");
    runUntilIdle();
    EXPECT_FALSE(ZEBShouldOfferVokra()) << "too old a watch";

    writeFile(KQAssistantStatePath, *KQPlist::dataFromValue(KQValue(KQDictionary{{"Restricted", true}}), KQPlistFormat::XML));
    // Needed again for the second file, as the languages read from the first one would otherwise
    // still be in use.
    KQAssistantTesting::reset();
    EXPECT_TRUE(KQAssistantIsRestricted());
    EXPECT_FALSE(ZEBVokraOptinViewController::controllerNeedsToRun());
}

TEST_F(ZEBVokraPagesTests, TheAskingAndTheNoticePagesTakeTheirStyleAndTexts) {
    // The switch is off and both sides support the language, so the page takes its asking form.
    support(true, true);
    auto asking = show<ZEBVokraOptinViewController>();
    EXPECT_EQ(asking->style(), 86u);
    EXPECT_TRUE(asking->languageSupported());
    EXPECT_EQ(asking->detailString(), "Ask Vokra on your watch: raise your wrist and speak.");
    EXPECT_EQ(asking->detailTitleString(), "What Is Vokra?");
    // It asks: accept filled, decline and about beneath, and no OK.
    EXPECT_TRUE(asking->suggestedChoiceButton() && asking->alternateChoiceButton() && asking->learnMoreButton());
    EXPECT_FALSE(asking->okayButton());
    EXPECT_TRUE(log().contains("Vokra disabled on Phone; Setting FYI: NO, and _languageSupported: (1); "));

    // The notice: on, but the phone's language is not offered; the text follows the assistant's own language.
    support(false, true);
    preferences().setAssistantIsEnabled(true);
    // The phone's side is switched off for both passes, yet en-US still counts as supported. The
    // notice goes by the assistant's current language, and ja-JP, which was never set up as
    // supported, gets the text saying it is not available.
    for (auto [current, supported] : std::vector<std::pair<std::string, bool>>{{"en-US", true}, {"ja-JP", false}}) {
        SCOPED_TRACE(current);
        KQAssistantTesting::setCurrentLanguageCode(current);
        auto notice = show<ZEBVokraOptinViewController>();
        EXPECT_EQ(notice->style(), 96u);
        EXPECT_EQ(notice->languageSupported(), supported);
        EXPECT_EQ(notice->detailString(), supported ? "Ask Vokra on your watch: raise your wrist and speak." : "Vokra is not available on this watch.");
        EXPECT_EQ(notice->detailTitleString(), supported ? "What Is Vokra?" : "Vokra Not Available");
        // A notice offers only its OK: there is nothing to turn on from it.
        EXPECT_FALSE(notice->suggestedChoiceButton() || notice->alternateChoiceButton() || notice->learnMoreButton());
        ASSERT_TRUE(notice->okayButton());
        EXPECT_EQ(notice->okayButton()->titleForState(UXControlState::Normal), "OK");
        EXPECT_TRUE(log().contains("Vokra enabled on Phone; Setting FYI: (YES), and _languageSupported: (" +
                                   std::to_string(supported ? 1 : 0) + "); "));
        // Cleared in each pass so that the list shows one done for this notice alone.
        engine->calls.clear();
        notice->okayButtonPressed();
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    }
    // Turning the switch on in the test does not count as a synchronization, so any count above 0
    // would come from the page.
    EXPECT_EQ(preferences().synchronizations(), 0) << "the notice writes nothing";
}

// The page is shown directly, although its run check would have skipped it. It must survive that
// and say why. In the first row both sides fail and the phone is the one named; the watch is named
// once the phone's side passes.
TEST_F(ZEBVokraPagesTests, AnAskingPageBuiltWhereTheLanguageFailsOnlyLogs) {
    for (auto [phone, line] : std::vector<std::pair<bool, std::string>>{
             {false, "Vokra on Phone does not support System Language"},
             {true, "Vokra on Watch does not support Phone System Language"}}) {
        support(phone, false);
        auto page = show<ZEBVokraOptinViewController>();
        EXPECT_FALSE(page->languageSupported());
        EXPECT_TRUE(log().contains("Vokra pane should have been skipped! Vokra disabled on Phone, and " + line));
    }
}

TEST_F(ZEBVokraPagesTests, AcceptStoresTheLocaleLanguageAndDeclineOnlyTheSwitch) {
    support(true, true);
    auto page = show<ZEBVokraOptinViewController>();
    page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Accepting first raises an alert. Switch, language and the call to the engine wait until it
    // is confirmed.
    ASSERT_TRUE(alertOver(page));
    EXPECT_TRUE(engine->calls.empty()) << "nothing before the confirmation";
    confirm(page);
    EXPECT_TRUE(preferences().assistantIsEnabled());
    EXPECT_EQ(preferences().languageCode(), "en-US");
    EXPECT_EQ(preferences().synchronizations(), 1);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(KQPreferences::init()->valueForKey("com.orvane.assistant.support", "Assistant Enabled").boolValue())
        << "the choice is on disk, not only in this process";

    // Clears the stored acceptance and the synchronization count, so the decline below is measured
    // from zero. Language support is lost with it and has to be set again.
    KQAssistantTesting::reset();
    support(true, true);
    // A language other than the locale's, so that a decline that wrongly stored en-US would show.
    preferences().setLanguageCode("de-DE");
    engine->calls.clear();
    // Declining needs no confirmation: the tap alone writes the switch and finishes the page.
    show<ZEBVokraOptinViewController>()->alternateChoiceButton()->sendActionsForControlEvents(
        UXControlEvents::TouchUpInside);
    EXPECT_FALSE(preferences().assistantIsEnabled());
    EXPECT_EQ(preferences().languageCode(), "de-DE");
    EXPECT_EQ(preferences().synchronizations(), 1);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
}

// The page runs only if watch and phone both have dictation, the language supports it, the switch
// is still off and the assistant cannot be offered. The first row meets all of these, and the
// others each break one.
TEST_F(ZEBVokraPagesTests, TheDictationPageRunsOnlyWhereTheAssistantCannotBeOffered) {
    struct Case {
        const char* name;
        bool watchCapability, enabled, assistantLanguage, phoneCapability, dictationLanguage;
        bool runs;
    };
    for (const Case& c : std::vector<Case>{
             {"asks", true, false, false, true, true, true},
             {"the watch lacks dictation", false, false, false, true, true, false},
             {"already on: the summary covers it", true, true, false, true, true, false},
             {"the assistant page offers voice input", true, false, true, true, true, false},
             {"the phone lacks dictation", true, false, false, false, true, false},
             {"the language has no dictation", true, false, false, true, false, false}}) {
        SCOPED_TRACE(c.name);
        KQAssistantTesting::reset();
        registry->setCapabilities(watch, c.watchCapability ? std::set<std::string>{WatchDictation} : std::set<std::string>{});
        runUntilIdle();
        preferences().setDictationIsEnabled(c.enabled);
        // The phone's side stays supported, so the watch's side alone decides whether the
        // assistant can be offered and dictation has to give way.
        support(true, c.assistantLanguage);
        KQDeviceTesting::setCapability(KQDeviceCapabilityDictation, c.phoneCapability);
        KQAssistantTesting::setDictationLanguageSupported("en-US", c.dictationLanguage);
        EXPECT_EQ(classAnswer(ZEBDictationOptinViewController::kqClass(), "controllerNeedsToRun"), c.runs);
        EXPECT_EQ(classAnswer(ZEBDictationOptinViewController::kqClass(), "wantsUnifiedFYI"), c.enabled);
    }
    EXPECT_TRUE(log().contains("Dictation: phoneLanguageCode: en-US; needsToRun: 1, phoneError: (null); watchError: (null)"));
    // An empty locale yields no language identifier, so the check must answer no instead of
    // looking up an empty language.
    KQLocale::setCurrentLocaleIdentifier("");
    EXPECT_FALSE(ZEBDictationOptinNeedsToRun()) << "no language, no dictation page";
}

TEST_F(ZEBVokraPagesTests, TheDictationChoiceGoesToThePreferencesThenDone) {
    // On comes first, so the second pass has to turn a stored yes into a no and cannot pass on an
    // untouched default.
    for (bool choice : {true, false}) {
        SCOPED_TRACE(choice);
        engine->calls.clear();
        auto page = show<ZEBDictationOptinViewController>();
        EXPECT_EQ(page->style(), 86u);
        // A fatal failure inside the helper returns only from the helper. The macro ends the test
        // too, before the checks below run on a choice that was not made.
        ASSERT_NO_FATAL_FAILURE(choose(page, choice));
        EXPECT_EQ(preferences().dictationIsEnabled(), choice);
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    }
    // One write for each choice: declining is stored just like accepting.
    EXPECT_EQ(preferences().synchronizations(), 2);
}

TEST_F(ZEBVokraPagesTests, TheSummaryNamesTheAssistantWhenItSupportsThePhoneLanguage) {
    // Location services are held off in both passes, so the assistant's support is the one input
    // that differs between the two keys.
    KQLocationTesting::setLocationServicesEnabled(false);
    for (bool supported : {false, true}) {
        SCOPED_TRACE(supported);
        support(true, supported);
        const std::string key = ZEBUnifiedOptinFYIViewController::detailKey();
        EXPECT_EQ(key.rfind("UNIFIED_FYI_DETAIL", 0), 0u) << key;
        // When the watch cannot offer the assistant, the key carries the dictation-only marker;
        // when it can, the marker must be absent.
        EXPECT_EQ(key.find("DICTATION_ONLY") == std::string::npos, supported) << key;
    }
}

}  // namespace
