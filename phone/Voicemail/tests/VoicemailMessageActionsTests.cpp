// A message row's actions: sharing through a private M4A copy with the voice
// recorder's activity, the contact page, and transcript feedback.

#include <sys/stat.h>

#include <filesystem>

#include "phone/Recents/PHContactViewController.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/Voicemail/PHVoicemailVoiceMemoActivity.h"
#include "phone/Voicemail/XNVoicemailContactHeaderViewController.h"
#include "phone/Voicemail/tests/VoicemailTabNavigationFixture.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/launch/VRSavedRecordingsModel.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/ui/UXActivity.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXGestureRecognizer.h"

namespace {

namespace fs = std::filesystem;

// A second of 8 kHz mono silence as a WAV file.
std::string wav() {
    // Writes a number low byte first, as WAV headers need: 8000 is 0x1F40, so four bytes come out
    // as 40 1F 00 00.
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    // One second at 8000 samples of 2 bytes each. The 36 added to it below is the header after the
    // size field: 4 for WAVE, 24 for the format chunk and 8 for the data chunk's own header, which
    // gives 16036 in all.
    const uint32_t data = 16000;
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) +
           le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// A tap whose state the test sets.
class StatedTap : public UXTapGestureRecognizer {
public:
    static std::shared_ptr<StatedTap> make() { return std::shared_ptr<StatedTap>(new StatedTap()); }
    void set(UXGestureRecognizerState state) { setState(state); }
};

class VoicemailMessageActionsTest : public VoicemailTabNavigationTest {
public:
    // The inbox over message 1 (its audio as given), on screen.
    std::shared_ptr<XNVoicemailTableViewController> inboxWithMessage(const std::string& audio, VMStoreRecord r = {}) {
        // The message is on the server and delivered before the tab is made, so the inbox opens
        // with it in the first row.
        server->setSubscribed(true);
        // Identifier 0 is what a default record carries and stands for none given, so a caller
        // passing its own record has to number it.
        if (r.identifier == 0) r = record(1, "6505550101");
        server->addVoicemail(r, audio);
        runUntilIdle();
        makeTab();
        auto inbox = tab->inboxViewController();
        show(inbox);
        return inbox;
    }
    void installRecorder() {
        // The recorder counts as installed through this list alone. Tests that call this late can
        // therefore check the behaviour on both sides of it.
        fs::create_directories(root() + "/etc");
        KQPlist::write(KQValue(KQArray{KQValue(KQDictionary{{KQValue("BundleIdentifier"), KQValue("com.orvane.voicerecorder")},
                                                            {KQValue("LocalizedName"), KQValue("Recorder")}})}),
                       root() + "/etc/installed-applications.plist", KQPlistFormat::XML);
    }
    // Spells out the folder and file name that the export is expected to use, for example
    // voicemail-1.m4a for message 1. A change to either in the app has to be matched here.
    std::string exportPath(uint64_t id) { return root() + "/tmp/com.orvane.callwright/voicemail-" + std::to_string(id) + ".m4a"; }
    static UXActivityItem fileItem(const std::string& path) {
        UXActivityItem item;
        // Items carry the URL as text, not a path, and the comparison with the sheet's item uses
        // the same form.
        item.fileURL = KQURL::fileURLWithPath(path).absoluteString();
        return item;
    }
};

TEST_F(VoicemailMessageActionsTest, SharingWritesAPrivateM4ACopyOffersTheRecorderAndRemovesTheCopyWhenTheSheetEnds) {
    installRecorder();
    auto inbox = inboxWithMessage(wav());
    // An older file under the name goes first; a link there is removed, never followed.
    writeFile("/victim", std::string("keep"));
    // The folder is made in advance with access for its owner alone, so that the export accepts it
    // and the link planted in it is what gets tested.
    fs::create_directories(root() + "/tmp/com.orvane.callwright");
    ::chmod((root() + "/tmp/com.orvane.callwright").c_str(), 0700);
    fs::create_symlink(root() + "/victim", exportPath(1));

    auto* cell = dynamic_cast<XNVoicemailMessageTableViewCell*>(inbox->tableView()->cellForRowAtIndexPath({0, 0}).get());
    ASSERT_NE(cell, nullptr);
    inbox->tableViewCellActionButtonTappedForRowWithIndexPath(*cell, {0, 0});
    runUntilIdle();
    auto sheet = kq::as<UXActivityViewController>(inbox->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    EXPECT_EQ(sheet->activityItems()[0].fileURL, KQURL::fileURLWithPath(exportPath(1)).absoluteString());
    // symlink_status looks at the entry itself, while status below follows links. This check
    // therefore comes first, and the permissions then belong to a real file. The mask leaves the
    // nine ordinary permission bits, so the expected modes are 0600 for the copy and 0700 for the
    // folder.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(exportPath(1))));
    EXPECT_EQ(fs::status(exportPath(1)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(root() + "/tmp/com.orvane.callwright").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(readFile("/victim"), "keep");
    auto offered = UXActivityViewControllerOfferedActivities(*sheet);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0]->activityType(), "Voice Recorder");
    EXPECT_EQ(offered[0]->activityTitle(), "Recorder");
    EXPECT_TRUE(log().contains("Exporting data for voicemail"));

    sheet->_cancel();
    // Asks about the entry itself, so a leftover link with no target would be caught too. There is
    // no drain before it: the copy has to be gone when the cancel returns.
    EXPECT_FALSE(fs::exists(fs::symlink_status(exportPath(1)))) << "the copy goes with the sheet";

    // A temporary folder open to others is not the app's own: nothing is written, the error alert shows.
    inbox->dismissViewControllerAnimatedCompletion(false, {});
    // The first sheet has to be gone before the second attempt, because the alert is looked for in
    // the same presented slot.
    runUntilIdle();
    ::chmod((root() + "/tmp/com.orvane.callwright").c_str(), 0777);
    inbox->tableViewCellActionButtonTappedForRowWithIndexPath(*cell, {0, 0});
    runUntilIdle();
    auto alert = kq::as<UXAlertController>(inbox->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Voicemail Error");
    EXPECT_FALSE(fs::exists(exportPath(1)));
}

TEST_F(VoicemailMessageActionsTest, AFailedExportShowsOneErrorAlertAndLeavesNoPartialCopy) {
    // Starts with the right tag but has no valid header behind it. The message does have audio,
    // and the export fails on reading it.
    auto inbox = inboxWithMessage("RIFFnot really audio");
    auto* cell = dynamic_cast<XNVoicemailMessageTableViewCell*>(inbox->tableView()->cellForRowAtIndexPath({0, 0}).get());
    ASSERT_NE(cell, nullptr);
    inbox->tableViewCellActionButtonTappedForRowWithIndexPath(*cell, {0, 0});
    runUntilIdle();
    // The cast also fails if a share sheet came up, so this shows that the alert replaces the
    // sheet.
    auto alert = kq::as<UXAlertController>(inbox->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Voicemail Error");
    EXPECT_EQ(alert->message(), "The voicemail could not be shared.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
    EXPECT_TRUE(log().contains("Voicemail Export: Error exporting voicemail."));
    EXPECT_FALSE(fs::exists(exportPath(1)));
}

TEST_F(VoicemailMessageActionsTest, TheRecorderActivityTakesOneM4AURLAndImportsTheMessagesOwnFile) {
    auto inbox = inboxWithMessage(wav());
    auto message = inbox->voicemails().at(0);
    auto activity = PHVoicemailVoiceMemoActivity::initWithVoicemail(message);
    EXPECT_EQ(PHVoicemailVoiceMemoActivity::activityCategory(), UXActivityCategory::Share);
    EXPECT_EQ(activity->_bundleIdentifierForActivityImageCreation(), "com.orvane.voicerecorder");
    // Refused although the item itself fits, so the acceptance of the same item below comes from
    // the installation. One activity object gives both answers, which means it looks for the
    // recorder on each call.
    EXPECT_FALSE(activity->canPerformWithActivityItems({fileItem("/tmp/a.m4a")})) << "the recorder is not installed";
    installRecorder();
    // The text looks like a fitting file name, but the item has no URL, and the URL is what
    // counts.
    UXActivityItem text;
    text.text = "a.m4a";
    struct Case {
        const char* name;
        std::vector<UXActivityItem> items;
        bool takes;
    } cases[] = {
        {"one M4A file", {fileItem("/tmp/a.m4a")}, true},
        {"two files", {fileItem("/tmp/a.m4a"), fileItem("/tmp/b.m4a")}, false},
        {"capital extension", {fileItem("/tmp/a.M4A")}, false},
        {"another extension", {fileItem("/tmp/a.wav")}, false},
        {"no URL", {text}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(activity->canPerformWithActivityItems(c.items), c.takes) << c.name;

    // The shared file is not created here. It satisfies the activity's check, while the imported
    // bytes have to come from the message itself.
    auto sheet = UXActivityViewControllerMake({fileItem(root() + "/tmp/voicemail-1.m4a")}, {activity});
    std::optional<std::string> finished;
    // A cancelled sheet is recorded as cancel, which keeps it apart from a handler that was never
    // called and leaves the optional empty.
    sheet->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool) { finished = type.value_or("cancel"); });
    ASSERT_TRUE(UXActivityViewControllerPerformActivity(*sheet, "Voice Recorder"));
    runUntilIdle();
    EXPECT_EQ(finished, "Voice Recorder");
    auto saved = VRSavedRecordingsModel::savedRecordings();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Voicemail from (650) 555-0101") << "named by the caller's display name";
    EXPECT_EQ(saved[0].date, message->date());
    EXPECT_EQ(readFile(std::string(VRRecordingsDirectory) + "/" + saved[0].file), wav()) << "the message's own audio";

    // A caller without any name or number is the unknown caller.
    auto unnamed = record(2, "");
    server->addVoicemail(unnamed, wav());
    runUntilIdle();
    VMVoicemailRef second;
    // Looked up by identifier, so the test does not depend on where the manager places the newer
    // message.
    for (const auto& m : *XNApplicationServices::sharedInstance()->voicemailManager()->allVoicemails())
        if (m->identifier() == 2) second = m;
    ASSERT_TRUE(second);
    auto other = UXActivityViewControllerMake({fileItem(root() + "/tmp/voicemail-2.m4a")},
                                              {PHVoicemailVoiceMemoActivity::initWithVoicemail(second)});
    ASSERT_TRUE(UXActivityViewControllerPerformActivity(*other, "Voice Recorder"));
    runUntilIdle();
    // Read again because the earlier list is a snapshot. The new recording is appended, so it is
    // at index 1.
    saved = VRSavedRecordingsModel::savedRecordings();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].name, "Voicemail from Unknown Caller");
}

TEST_F(VoicemailMessageActionsTest, TheContactPageForAKnownAnUnknownAndANumberlessCallerWithItsOneMissedOccurrence) {
    WXTelephonyTesting::setMetadata("6505550102", "WXCallDirectoryMetadataCacheDataProvider", "Acme Plumbing");
    auto inbox = inboxWithMessage(wav());
    auto cache = WXMetadataCache::initWithDataProviders(
        {WXCallDirectoryMetadataCacheDataProvider::init(), WXGeoLocationMetadataCacheDataProvider::init()});
    model->setMetadataCache(cache);
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    // Written with country code and spaces, while the sender is plain 6505550101. The known case
    // passes only if the two forms are matched as one number.
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"+1 650 555 0101"})});
    PCContactStoreTesting::seedContacts({ann});
    // message and alternateName are distinct places on the page: caller-ID text goes into the
    // first, the note about a missing number into the second. The numberless caller is also the
    // one that gets no actions.
    struct Case {
        const char* name;
        std::string sender;
        bool known;
        std::optional<std::string> message, alternateName;
        bool allowsActions;
    } cases[] = {
        {"known sender", "6505550101", true, std::nullopt, std::nullopt, true},
        {"unknown sender with caller-ID metadata", "6505550102", false, "Acme Plumbing", std::nullopt, true},
        {"no number", "", false, std::nullopt, "The caller’s number is not available.", false},
    };
    // Starts well above 1, the identifier of the message already in the inbox.
    uint64_t next = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = record(next++, c.sender);
        // Built straight from the record and never added to the server, so the page has to be made
        // from the message alone.
        VMVoicemailRef message = VMVoicemail::initWithRecord(r);
        // The lookup is started, and the clock moved on, before the page is asked for, so that the
        // page finds the caller-ID text already in the cache.
        cache->updateCacheWithDestinationIDs({WXMetadataDestinationIDRingset::destinationIDWithVoicemailMessage(*message)});
        advance(1);
        auto page = kq::as<PHContactViewController>(inbox->contactViewControllerForVoicemail(message));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->isUnknownContact(), !c.known);
        EXPECT_EQ(page->message(), c.message);
        EXPECT_EQ(page->alternateName(), c.alternateName);
        EXPECT_EQ(page->allowsActions(), c.allowsActions);
        if (!c.known && !c.sender.empty()) {
            // Tested with a mask because other action bits may be set as well. The numberless
            // caller is left out, having no number to act on.
            EXPECT_TRUE(page->actions() & 0x80);
            EXPECT_EQ(page->primaryPropertyKey(), std::optional<std::string>(PCContactPhoneNumbersKey));
        }
        auto header = kq::as<XNVoicemailContactHeaderViewController>(page->contactHeaderViewController());
        ASSERT_TRUE(header);
        header->loadViewIfNeeded();
        auto details = kq::as<PHVoicemailCallDetailsView>(header->detailsView());
        ASSERT_TRUE(details);
        ASSERT_EQ(details->callOccurrences().size(), 1u);
        EXPECT_EQ(details->callOccurrences()[0].get(kQYCallOccurrenceDateKey).dateValue(), message->date());
        EXPECT_EQ(details->callOccurrences()[0].get(kQYCallOccurrenceCallStatusKey).integerValue(), kQYCallStatusMissed);
        EXPECT_EQ(details->summaries().size(), 1u) << "one row";
        // The page is not built from a recent call, so its single row has to come from the
        // occurrence made out of the message's date and the missed status.
        EXPECT_FALSE(details->recentCall());
    }
    // The info button pushes the page.
    inbox->tableViewAccessoryButtonTappedForRowWithIndexPath(*inbox->tableView(), {0, 0});
    // Checked without a drain, so the page has to be on the stack as soon as the tap handler
    // returns.
    EXPECT_TRUE(kq::as<PCContactViewController>(tab->topViewController()));
}

TEST_F(VoicemailMessageActionsTest, TranscriptFeedbackRatesOnlyNegativeOrPositiveButAlwaysOffersTheReport) {
    auto inbox = inboxWithMessage(wav());
    // Expanded before the cell is fetched and without animation, so the cell is already in its
    // open form when its transcript view is used.
    inbox->tableViewExpandRowAtIndexPathAnimated(*inbox->tableView(), {0, 0}, false);
    auto* cell = dynamic_cast<XNVoicemailMessageTableViewCell*>(inbox->tableView()->cellForRowAtIndexPath({0, 0}).get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->transcriptView()->delegate().get(), static_cast<VMMessageTranscriptViewDelegate*>(inbox.get()));
    struct Case {
        // In the journal entries the first number is the message's identifier. The second is the
        // rating: feedback 1 gives 0 and feedback 2 gives 1, while feedback 0 writes no rating.
        uint64_t feedback;
        std::optional<std::string> rating;
    } cases[] = {{0, std::nullopt}, {1, "rated 1 0"}, {2, "rated 1 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feedback);
        // Taken anew on each pass, since earlier passes leave their entries behind.
        size_t before = server->journal().size();
        inbox->messageTranscriptViewDidReportFeedback(*cell->transcriptView(), c.feedback);
        auto journal = server->journal();
        // The rating is sent before the alert is answered, so it does not depend on the choice
        // made there. The report follows on Send, even when there was no rating.
        ASSERT_EQ(journal.size(), before + (c.rating ? 1 : 0));
        if (c.rating) { EXPECT_EQ(journal.back(), *c.rating); }
        auto alert = kq::as<UXAlertController>(inbox->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Was This Transcription Useful?");
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
        EXPECT_EQ(alert->actions()[1]->title(), "Send");
        alert->_tapActionTitled("Send");
        EXPECT_EQ(server->journal().back(), "problem 1");
        // Lets the alert go away, so that the next pass finds its own and not this one.
        runUntilIdle();
    }
}

TEST_F(VoicemailMessageActionsTest, TheTranscriptDebugAlertNeedsAnEndedTapAndATranscript) {
    auto r = record(1, "6505550101");
    r.transcript = "Call me back";
    r.transcriptConfidence = 0.9f;
    auto inbox = inboxWithMessage(wav(), r);
    inbox->tableViewExpandRowAtIndexPathAnimated(*inbox->tableView(), {0, 0}, false);
    auto* cell = dynamic_cast<XNVoicemailMessageTableViewCell*>(inbox->tableView()->cellForRowAtIndexPath({0, 0}).get());
    ASSERT_NE(cell, nullptr);
    auto tap = StatedTap::make();
    // The same tap object goes through both states, so the state alone decides between no alert
    // and an alert.
    tap->set(UXGestureRecognizerState::Began);
    inbox->messageTranscriptViewDidReceiveTapGesture(*cell->transcriptView(), *tap);
    EXPECT_FALSE(inbox->presentedViewController()) << "only an ended tap";
    tap->set(UXGestureRecognizerState::Ended);
    inbox->messageTranscriptViewDidReceiveTapGesture(*cell->transcriptView(), *tap);
    auto alert = kq::as<UXAlertController>(inbox->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
    // Compared with the transcript as the inbox holds it, so the test does not fix the wording of
    // the description.
    EXPECT_EQ(alert->message(), inbox->voicemails()[0]->transcript()->description());
}

}  // namespace
