// The voicemail notification extension, loaded as a bundle by the
// notification-extension host.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/ui/UXButton.h"

#include <algorithm>
#include <string>
#include <vector>

#include "phone/shared/PHPreferences.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/prefs/KQHostPreferences.h"
#include "platform/media/MDPlayer.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNotificationExtensionHost.h"

namespace {

// Walks the tree depth first, each view before its subviews. Hidden labels are included, so a text
// found here is present in the tree but not necessarily visible; labels without text are skipped.
void collectTexts(const UXView& view, std::vector<std::string>& texts)
{
    if (auto* label = dynamic_cast<const UXLabel*>(&view))
        if (label->text()) texts.push_back(*label->text());
    for (const auto& sub : view.subviews()) collectTexts(*sub, texts);
}

class VoxNoticeTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        server = VMTestVoicemailServer::install();
        PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Authorized);
        addMessage(7, 0, 60);
        addMessage(8, 1, 60);  // read
    }
    void TearDown() override
    {
        // The host goes first, so that the extension's controller is released while the voicemail
        // backend is still installed. The common environment is torn down last.
        host.reset();
        VMVoicemailManager::setBackend(nullptr);
        KQTestEnvironment::TearDown();
    }
    void addMessage(uint64_t id, uint32_t flags, double seconds)
    {
        VMStoreRecord record;
        record.identifier = id;
        record.flags = flags;
        // The identifier completes the number: 7 gives +14155550107, shown as (415) 555-0107. Only
        // one-digit identifiers make a number of the right length.
        record.sender = "+1415555010" + std::to_string(id);
        record.date = KQDate::now();
        record.duration = seconds;
        record.dataAvailable = true;
        server->addVoicemail(record, std::string("audio"));
        // The stored bytes are not real sound. The player is scripted for this message's path
        // instead, with the same length as the record, so time can be advanced without decoding
        // anything.
        MDPlayerTesting::scriptMedia(VMStore::audioPathForIdentifier(id), {seconds, nullptr, 0});
    }
    void load()
    {
        std::string error;
        // Calling load() again builds a fresh host and controller and then drops the old one,
        // while the server and its journal carry on.
        host = UXNotificationExtensionHost::loadBundle(KQ_VOX_NOTICE_BUNDLE, 320, &error);
        ASSERT_TRUE(host) << error;
    }
    // An absent id or URL leaves its key out altogether, which is different from an empty value.
    // The keys are spelled out, so a changed constant in the extension shows up as a failing test.
    UXNotification notification(std::optional<uint64_t> id, std::optional<KQValue> dialURL = std::nullopt)
    {
        UXNotification n;
        n.identifier = "vm";
        if (id) n.content.userInfo.set("VMVoicemailIdentifier", *id);
        if (dialURL) n.content.userInfo.set("WXDialRequestURL", *dialURL);
        return n;
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> all;
        collectTexts(*host->controller()->view(), all);
        return all;
    }
    // Counts over the whole journal of the test, not since the last call, so a total that stays
    // the same means no new request. The rfind from position 0 is a test for the prefix "flag".
    size_t readRequests()
    {
        auto journal = server->journal();
        return std::count_if(journal.begin(), journal.end(),
                             [](const std::string& s) { return s.rfind("flag", 0) == 0 && s.find(" 1 1") != std::string::npos; });
    }
    std::optional<uint64_t> respond(const std::string& action, const UXNotification& n)
    {
        UXNotificationResponse response{n, action};
        host->respond(response);
        // The answer may come only after an open reports back, so the loop runs dry before the
        // option is read. The tests expect 1, the dismiss option.
        runUntilIdle();
        return host->lastResponseOption();
    }
    std::shared_ptr<VMTestVoicemailServer> server;
    std::unique_ptr<UXNotificationExtensionHost> host;
};

TEST_F(VoxNoticeTest, ANotificationShowsItsMessageAndOneWithoutAnIdentifierShowsNothing)
{
    load();
    host->deliver(notification(std::nullopt));
    EXPECT_TRUE(log().contains("Retrieving voicemail message matching the specified identifier ((null))."));
    auto empty = texts();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), "(415) 555-0107"), 0);

    // A fresh host, so nothing left from the notification without an identifier can affect the
    // second half.
    load();
    host->deliver(notification(7));
    auto shown = texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "(415) 555-0107"), shown.end()) << "the sender in its display form, no contact has it";
    EXPECT_TRUE(log().contains("Retrieved voicemail message (<VMVoicemail identifier=7 flags=0>)."));
    EXPECT_EQ(int64_t(dynamic_cast<UXNotificationContentExtension&>(*host->controller()).mediaPlayPauseButtonType()), 1);
    // The host's own play button stands over the player, where the extension names it, and plays.
    host->fitHeight();
    auto button = host->mediaButton();
    ASSERT_TRUE(button && button->superview() == host->controller()->view());
    EXPECT_EQ(button->frame(), dynamic_cast<UXNotificationContentExtension&>(*host->controller()).mediaPlayPauseButtonFrame());
    EXPECT_TRUE(button->imageForState(UXControlState::Normal));
    button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_TRUE(host->context()->isMediaPlaying());
}

TEST_F(VoxNoticeTest, PlayingAnUnreadMessageMarksItReadOnceAndTheHostFollowsPlayback)
{
    load();
    host->deliver(notification(7));
    runUntilIdle();
    host->pressMediaButton();
    EXPECT_EQ(host->context()->events(), (std::vector<std::string>{"mediaPlayingStarted"}));
    // Four seconds stay under the limit, and two more bring playback to six, past the five after
    // which an unread message is marked.
    advance(4);
    EXPECT_EQ(readRequests(), 0u);
    advance(2);
    runUntilIdle();
    EXPECT_EQ(readRequests(), 1u) << "more than 5 s played";
    advance(10);
    EXPECT_EQ(readRequests(), 1u) << "one request per message";
    host->pressMediaButton();
    EXPECT_EQ(host->context()->events().back(), "mediaPlayingPaused");
    host->pressMediaButton();
    // Sixteen of the message's 60 seconds have played before the pause, so 60 more run well past
    // the 44 that are left and reach the end.
    advance(60);
    runUntilIdle();
    EXPECT_EQ(host->context()->events().back(), "mediaPlayingPaused") << "the end reaches paused";
    EXPECT_FALSE(host->context()->isMediaPlaying());

    load();
    host->deliver(notification(8));
    runUntilIdle();
    host->pressMediaButton();
    advance(30);
    // The one request is still that for message 7, since the server outlives the second load;
    // message 8 added none in 30 seconds.
    EXPECT_EQ(readRequests(), 1u) << "a read message is never marked";
}

TEST_F(VoxNoticeTest, CallBackOpensOnlyADialRequestAndDismissesWhenTheOpenReportsBack)
{
    load();
    // Accepts any URL, so a refusal in the cases below can only come from the extension's own
    // scheme check.
    host->context()->setURLOpener([](const KQURL&) { return true; });
    struct Case {
        const char* what;
        std::optional<KQValue> url;
        bool opens;
        const char* line;
    } cases[] = {
        {"dial", KQValue("kqdial://call?handle=%2B15550100"), true, "Initiating outgoing call with the specified URL"},
        {"other scheme", KQValue("https://example.invalid/x"), false, "Could not construct a URL from the specified string"},
        {"not a URL", KQValue(""), false, "Could not construct a URL from the specified string"},
        {"not a string", KQValue(int64_t(5)), false, "Could not find a value for key (WXDialRequestURL)"},
        {"missing", std::nullopt, false, "Could not find a value for key (WXDialRequestURL)"},
    };
    for (const auto& c : cases) {
        // The context's events pile up over the cases, so each case counts only what it adds: one
        // for the dial request, none for the others. The log is cleared each time so that a line
        // from an earlier case can't satisfy a later one.
        size_t opened = host->context()->events().size();
        log().clear();
        EXPECT_EQ(respond("XNCallPinwallActionIdentifier", notification(7, c.url)), 1u) << c.what;
        EXPECT_EQ(host->context()->events().size() - opened, c.opens ? 1u : 0u) << c.what;
        EXPECT_TRUE(log().contains(c.line)) << c.what;
    }
    EXPECT_FALSE(log().contains("example.invalid")) << "the string stays private";
}

TEST_F(VoxNoticeTest, DeleteTrashesTheShownMessageAndOtherActionsOnlyDismiss)
{
    load();
    // The response names message 7, but no notification has been delivered yet, so nothing is
    // shown and nothing may be trashed.
    EXPECT_EQ(respond("XNVoicemailDeleteMessagePinwallActionIdentifier", notification(7)), 1u);
    EXPECT_TRUE(log().contains("No voicemail message is shown; nothing to trash."));
    host->deliver(notification(7));
    for (const char* action : {"", "SomethingElse"}) EXPECT_EQ(respond(action, notification(7)), 1u) << action;
    // Taken after the empty and unknown actions, so the single added entry belongs to the delete
    // action alone.
    auto before = server->journal().size();
    EXPECT_EQ(respond("XNVoicemailDeleteMessagePinwallActionIdentifier", notification(7)), 1u);
    ASSERT_EQ(server->journal().size(), before + 1);
    EXPECT_NE(server->journal().back().find("7"), std::string::npos) << server->journal().back();
    EXPECT_TRUE(log().contains("Trashing voicemail message matching the specified identifier (7)."));
}

TEST_F(VoxNoticeTest, WithoutContactsAccessTheHeaderKeepsTheMessageOwnTexts)
{
    // Must come before load(), since the extension asks for the status once, as its controller is
    // made.
    PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Denied);
    load();
    EXPECT_TRUE(log().contains("The extension is not authorized to access contact data."));
    host->deliver(notification(7));
    auto shown = texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "(415) 555-0107"), shown.end());
}

TEST_F(VoxNoticeTest, TheExtensionBuildOffersNoTranscriptFeedback)
{
    load();
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the question
    // goes to the very copy the host loaded. Without load() before it the handle would be null.
    void* handle = ::dlopen((std::string(KQ_VOX_NOTICE_BUNDLE) + "/libVoxNoticeExtension.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(handle);
    // The function is exported with C++ linkage, so it is looked up by its mangled name: 37 is the
    // length of the name and the final v stands for no parameters. A change to its signature
    // changes this string.
    auto answer = reinterpret_cast<bool (*)()>(::dlsym(handle, "_Z37PHVoicemailFeedbackReportingAvailablev"));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer());
    ::dlclose(handle);
}

TEST_F(VoxNoticeTest, TheExtensionReadsItsOwnPreferenceDomain)
{
    // The value is written for the extension's domain and synchronised before the bundle loads.
    // The read below names no domain, so getting 0.25 back shows that preferences resolve to the
    // extension's own identifier once it is loaded.
    KQHostPreferencesSetValue("VoicemailTranscriptionConfidenceThreshold", KQValue(0.25), "com.orvane.callwright.VoxNoticeExtension");
    KQHostPreferencesSynchronize("com.orvane.callwright.VoxNoticeExtension");
    load();
    EXPECT_EQ(KQBundle::mainBundle()->bundleIdentifier(), "com.orvane.callwright.VoxNoticeExtension");
    EXPECT_EQ(PHPreferencesGetValue("VoicemailTranscriptionConfidenceThreshold").doubleValue(), 0.25);
}

}  // namespace
