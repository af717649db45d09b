/*
 * Checks the list of a recent call's occurrences, the headers that embed it, and the cards opened
 * from the recents list. Calls are built from occurrence dictionaries; setting one on a details
 * view produces its rows and date heading, whose texts and frames are then read back. Tests that
 * open cards first call makeList, which puts the list at the root of a navigation stack, and then
 * look at what is on top. Much of the behaviour arrives on a later turn of the main queue, so
 * whether an expectation stands before or after runUntilIdle is part of what it checks.
 */
#include <cmath>

#include "phone/Recents/PHContactViewController.h"
#include "phone/Recents/PHRecentCallDetailsView.h"
#include "phone/Recents/XNRecentsHeaderViewControllers.h"
#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/shared/Contacts/PHContactsTableViewController.h"
#include "phone/Ringset/tests/RecentCallFixture.h"
#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "phone/tests/RecentsListFixture.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/kits/mapsinterface/PlaceViewController.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXMapItem.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"

namespace {

// An empty optional leaves its key out, so a test can tell a missing date or status from a real
// one. The duration is always stored, and 0 is how a call without one is written.
KQDictionary occurrence(std::optional<double> date, std::optional<uint32_t> status, double duration = 0,
                        std::optional<int64_t> data = std::nullopt, std::optional<std::string> uid = std::nullopt) {
    KQDictionary o;
    if (date) o.set(KQValue(kQYCallOccurrenceDateKey), KQValue(KQDate(*date)));
    if (status) o.set(KQValue(kQYCallOccurrenceCallStatusKey), KQValue(static_cast<int64_t>(*status)));
    o.set(KQValue(kQYCallOccurrenceDurationKey), KQValue(duration));
    if (data) o.set(KQValue(kQYCallOccurrenceDataUsageKey), KQValue(*data));
    if (uid) o.set(KQValue(kQYCallOccurrenceUniqueIdKey), KQValue(*uid));
    return o;
}

// Has a conversation for "u1" and none for other identifiers, and records each identifier it is
// asked to present.
class Transcripts : public PHRecentCallDetailsViewDelegate {
public:
    // The views under test just need some non-null object here, so a map item serves.
    std::shared_ptr<KQObject> conversation = WXMapItem::initWithName("conversation");
    std::vector<std::string> presented;
    int64_t ttyType = 1;
    std::shared_ptr<KQObject> rttConversationForUUID(const std::string& uuid) override {
        return uuid == "u1" ? conversation : nullptr;
    }
    void presentConversationForUUID(const std::string& uuid) override { presented.push_back(uuid); }
    int64_t recentCallTTYType() override { return ttyType; }
};

class XNRecentCallDetailsTest : public RecentsListTest {
protected:
    XNRecentCallDetailsTest() : RecentsListTest(WXCallHistoryCoalescingStrategy::None) {}
    void SetUp() override {
        RecentsListTest::SetUp();
        // The tests compare user-visible texts, so the tables go in before a test body creates its
        // first view.
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
    }
    // Needed by the tests that open cards, since those are pushed on the stack around the list.
    // Draining the queue at the end keeps the list's start-up work from mixing with what a test
    // triggers later.
    void makeList() {
        auto model = XNRecentsController::init();
        model->setContactStore(PCContactStore::init());
        list_ = XNRecentsTableViewController::initWithRecentsController(model);
        nav_ = PhoneNavigationController::initWithRootViewController(list_);
        runUntilIdle();
    }
};

// Units are cut off, never rounded up: 59.9 gives 59 seconds, and 119 is one minute with 59
// seconds dropped. From an hour on, seconds vanish and a zero minute part is left out, so 3659
// reads "1 hour" and 3660 (3600 + 60) "1 hour 1 minute". Below one second, negatives included,
// there is no text.
TEST_F(XNRecentCallDetailsTest, DurationsReadInWholeHoursMinutesAndSeconds) {
    struct Case {
        double seconds;
        std::optional<std::string> text;
    } cases[] = {{0, std::nullopt},
                 {0.5, std::nullopt},
                 {1, "1 second"},
                 {59.9, "59 seconds"},
                 {60, "1 minute"},
                 {119, "1 minute"},
                 {120, "2 minutes"},
                 {3599, "59 minutes"},
                 {3600, "1 hour"},
                 {3659, "1 hour"},
                 {3660, "1 hour 1 minute"},
                 {7199, "1 hour 59 minutes"},
                 {7320, "2 hours 2 minutes"},
                 {-5, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(PHRecentCallDetailsView::stringForTimeInterval(c.seconds), c.text) << c.seconds;
}

TEST_F(XNRecentCallDetailsTest, RowsAreNewestFirstWithTheirTextsAndHeights) {
    auto call = makeRecentCall("a", "5551234");
    // Deliberately out of order: the dates 1000, none, 3000, 2000, 1500 must come out as rows
    // 3000, 2000, 1500, 1000.
    call->setCallOccurrences({occurrence(1000, kQYCallStatusConnectedIncoming, 65),
                              occurrence(std::nullopt, kQYCallStatusMissed),
                              occurrence(3000, kQYCallStatusConnectedOutgoing, 7199, 2048),
                              occurrence(2000, kQYCallStatusMissed), occurrence(1500, std::nullopt)});
    auto view = PHRecentCallDetailsView::init();
    view->setRecentCall(call);
    const auto& rows = view->summaries();
    ASSERT_EQ(rows.size(), 4u) << "the undated one is skipped";
    EXPECT_EQ(rows[0]->statusLabel()->text(), "Outgoing Call");
    // 7199 seconds is 1 hour, 59 minutes and 59 seconds, with the seconds dropped; 2048 bytes at
    // 1024 to the KB makes 2 KB.
    EXPECT_EQ(rows[0]->durationAndDataLabel()->text(), "1 hour 59 minutes (2 KB)");
    EXPECT_EQ(rows[1]->statusLabel()->text(), "Missed Call");
    // With neither duration nor data usage the label stays blank; a null text and an empty one
    // both pass.
    EXPECT_EQ(rows[1]->durationAndDataLabel()->text().value_or(""), "");
    EXPECT_EQ(rows[2]->statusLabel()->text().value_or(""), "") << "no status: unknown";
    EXPECT_EQ(rows[3]->statusLabel()->text(), "Incoming Call");
    EXPECT_EQ(rows[3]->durationAndDataLabel()->text(), "1 minute");
    auto font = UXFontRingset::preferredSubheadline1Font();
    // The heading's space and the gap below it are rounded up separately. Scaled values of 40.3
    // and 10.3 would give 41 + 11 = 52, while rounding their sum would give 51 and put every row
    // one point off.
    double firstTop = std::ceil(font->_scaledValueForValue(40)) + std::ceil(font->_scaledValueForValue(10));
    EXPECT_EQ(rows[0]->frame().origin.y, firstTop);
    EXPECT_EQ(rows[0]->frame().size.height, PHRecentCallDetailsView::kRowHeightWithDataUsage);
    EXPECT_EQ(rows[1]->frame().origin.y, firstTop + 44);
    EXPECT_EQ(rows[1]->frame().size.height, PHRecentCallDetailsView::kRowHeight);
    // One row with data usage is 44 high and the three without are 30 each, 134 together. The
    // scaled 4 and 48 are added first and rounded up once, unlike the offsets above the rows.
    EXPECT_EQ(view->intrinsicContentHeight(),
              44 + 30 * 3 + std::ceil(font->_scaledValueForValue(4) + font->_scaledValueForValue(48)));
    ASSERT_TRUE(view->dateLabel());
    EXPECT_FALSE(view->dateLabel()->text().value_or("").empty());
    EXPECT_EQ(view->dateLabel()->contentHuggingPriorityForAxis(0), 1000);
    // No dated occurrence: no heading, no rows.
    auto undated = makeRecentCall("b", "1");
    undated->setCallOccurrences({occurrence(std::nullopt, kQYCallStatusMissed)});
    // The same view is used again on purpose: the four rows and the heading of the previous call
    // must go, not just fail to be replaced.
    view->setRecentCall(undated);
    EXPECT_TRUE(view->summaries().empty());
    EXPECT_FALSE(view->dateLabel());
}

// The headers load their list before anything sizes them, as the contact and place cards do.
TEST_F(XNRecentCallDetailsTest, TheHeadersLayTheirListOutOnceSized) {
    auto call = makeRecentCall("a", "5551234");
    call->setCallOccurrences({occurrence(3000, kQYCallStatusConnectedOutgoing, 65, 2048),
                              occurrence(2000, kQYCallStatusConnectedIncoming, 30)});
    auto font = UXFontRingset::preferredSubheadline1Font();
    double firstTop = std::ceil(font->_scaledValueForValue(40)) + std::ceil(font->_scaledValueForValue(10));
    // An ASSERT inside the lambda leaves the lambda alone, so the other header is still checked
    // after a failure; the trace tells which of the two it was.
    auto expectRows = [&](PHRecentCallDetailsView& list, double width, const char* which) {
        SCOPED_TRACE(which);
        EXPECT_EQ(list.frame().size.width, width);
        const auto& rows = list.summaries();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]->frame(), (GRRect{{0, firstTop}, {width, PHRecentCallDetailsView::kRowHeightWithDataUsage}}));
        EXPECT_EQ(rows[1]->frame(), (GRRect{{0, firstTop + 44}, {width, PHRecentCallDetailsView::kRowHeight}}));
        for (const auto& row : rows) {
            EXPECT_EQ(row->timeLabel()->frame().origin.x, 0);
            EXPECT_GT(row->timeLabel()->frame().size.width, 0);
            EXPECT_EQ(row->statusLabel()->frame().origin.x, 70);
            // The duration column keeps its distance from the right edge, so it moves with the
            // width: x is 228 in a list 320 wide and 212 in one 304 wide. The time and status
            // columns stay put.
            EXPECT_NEAR(row->durationAndDataLabel()->frame().origin.x, width - 92, 0.01);
            // Compares baselines rather than tops, since labels with different fonts line up by
            // baseline while their frames differ.
            EXPECT_NEAR(row->statusLabel()->frame().origin.y + row->statusLabel()->firstBaseline(),
                        row->timeLabel()->frame().origin.y + row->timeLabel()->firstBaseline(), 0.01);
        }
        ASSERT_TRUE(list.dateLabel());
        EXPECT_EQ(list.dateLabel()->frame().origin.x, 0);
        // The heading ends on the same rounded 40 that the first row's offset starts from, which
        // leaves exactly the scaled 10 between them.
        EXPECT_EQ(list.dateLabel()->frame().origin.y + list.dateLabel()->frame().size.height, std::ceil(font->_scaledValueForValue(40)));
    };

    auto header = XNRecentsContactHeaderViewController::initWithRecentCall(call);
    header->loadViewIfNeeded();
    header->view()->setFrame({{0, 0}, {320, 300}});
    UXTestDriver::layout(*header->view());
    expectRows(*header->detailsView(), 320, "contact header");
    EXPECT_EQ(header->detailsView()->frame().origin.y, 0);
    EXPECT_EQ(header->detailsView()->frame().size.height, 300);

    auto section = XNRecentsMapItemHeaderViewController::init();
    section->setRecentCall(call);
    section->loadViewIfNeeded();
    // The section works out its own height and publishes it as a constraint, so the frame takes it
    // from there; the contact header simply fills the 300 it is given.
    section->view()->setFrame({{0, 0}, {320, section->viewHeightLayoutConstraint()->constant()}});
    UXTestDriver::layout(*section->view());
    auto title = section->titleLabel();
    EXPECT_EQ(title->frame().origin.x, 16);
    EXPECT_EQ(title->frame().size.width, 320 - 32);
    EXPECT_EQ(section->detailsView()->frame().origin.x, 16);
    // The list hangs from the title's last baseline, not from the bottom of its frame, so the
    // space below the baseline is not added to the gap.
    EXPECT_NEAR(section->detailsView()->frame().origin.y, title->frame().origin.y + title->lastLineBaseline(), 0.01);
    // 304 is the 320 of the section less a margin of 16 on either side.
    expectRows(*section->detailsView(), 304, "place section");
}

TEST_F(XNRecentCallDetailsTest, ATimeZoneChangeRebuildsTheRows) {
    KQIntlTesting::setSystemTimeZoneName("UTC");
    // Lets the switch to UTC be delivered before the view exists, so the later switch to Tokyo is
    // the change that the view reacts to.
    runUntilIdle();
    auto call = makeRecentCall("a", "5551234");
    call->setCallOccurrences({occurrence(3600 * 5, kQYCallStatusMissed)});
    auto view = PHRecentCallDetailsView::init();
    view->setRecentCall(call);
    auto before = view->summaries().at(0);
    std::string time = before->timeLabel()->text().value_or("");
    KQIntlTesting::setSystemTimeZoneName("Asia/Tokyo");
    runUntilIdle();
    ASSERT_EQ(view->summaries().size(), 1u);
    // A rebuilt row is a new object, not the old one with new text. Tokyo is nine hours ahead of
    // UTC, so the unchanged date must also read differently.
    EXPECT_NE(view->summaries()[0], before);
    EXPECT_NE(view->summaries()[0]->timeLabel()->text(), time);
    EXPECT_EQ(view->subviews().size(), 2u) << "the row and the heading, the old ones gone";
}

TEST_F(XNRecentCallDetailsTest, ALocaleChangeOffTheMainThreadReachesTheFormattersOnTheMainOne) {
    KQIntlTesting::setSystemTimeZoneName("UTC");
    runUntilIdle();
    auto call = makeRecentCall("a", "5551234");
    call->setCallOccurrences({occurrence(3600 * 5, kQYCallStatusMissed)});
    // Makes a new view on each call, so an unchanged text must come from the formatters and cannot
    // be a leftover of rows built earlier.
    auto timeShown = [&] {
        auto view = PHRecentCallDetailsView::init();
        view->setRecentCall(call);
        return view->summaries().at(0)->timeLabel()->text().value_or("");
    };
    std::string american = timeShown();
    // sync returns once the locale has changed, so the next check runs with the new locale set but
    // the main queue not yet drained.
    KQQueue::global()->sync([] { KQIntlTesting::setCurrentLocaleIdentifier("en_GB"); });
    EXPECT_EQ(timeShown(), american) << "the formatters stay until the main queue hears of the change";
    runUntilIdle();
    EXPECT_NE(timeShown(), american);
}

TEST_F(XNRecentCallDetailsTest, TranscriptLinksNeedADelegateAndAConversation) {
    auto call = makeRecentCall("a", "5551234");
    call->setCallOccurrences({occurrence(2000, kQYCallStatusConnectedOutgoing, 10, std::nullopt, "u1"),
                              occurrence(1000, kQYCallStatusConnectedOutgoing, 10, std::nullopt, "u2")});
    auto transcripts = std::make_shared<Transcripts>();
    auto view = PHRecentCallDetailsView::init();
    // The delegate goes in before the call, so that it can already be asked for conversations when
    // the rows are made.
    view->setDelegate(transcripts);
    view->setRecentCall(call);
    const auto& rows = view->summaries();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0]->ttyIndicatorImageView());
    // The delegate's TTY type of 1 is the one shown with the direct image.
    EXPECT_EQ(rows[0]->ttyIndicatorImageView()->image(), PHRecentCallDetailsItemView::sharedTTYDirectImage());
    EXPECT_FALSE(rows[1]->ttyIndicatorImageView()) << "no conversation";
    rows[0]->handleTTYTranscriptAction();
    EXPECT_EQ(transcripts->presented, std::vector<std::string>{"u1"});
    // Without a delegate: no links, a tap does nothing.
    auto bare = PHRecentCallDetailsView::init();
    bare->setRecentCall(call);
    EXPECT_FALSE(bare->summaries()[0]->ttyIndicatorImageView());
    // The contact header: no real-time-text classes here, so no conversations, one warning.
    auto header = XNRecentsContactHeaderViewController::initWithRecentCall(call);
    header->loadViewIfNeeded();
    EXPECT_TRUE(header->rttConversations().empty());
    EXPECT_FALSE(header->detailsView()->summaries()[0]->ttyIndicatorImageView());
    XNRecentsContactHeaderViewController::initWithRecentCall(call)->loadViewIfNeeded();
    // Two headers were loaded by now, so a count of one shows that the warning is not repeated for
    // each header.
    EXPECT_EQ(logged("The real-time-text class RTXUtilities is not available"), 1u);
}

TEST_F(XNRecentCallDetailsTest, TheCardMarksTheCallersPropertyAndKnowsItsLeadingKey) {
    makeList();
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    // The number equals the one the calls below are made with; that match is how the card finds
    // which property to highlight.
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"5551234"})});
    for (bool missed : {true, false}) {
        auto call = makeRecentCall(missed ? "m" : "o", "5551234");
        call->setCallStatus(missed ? kQYCallStatusMissed : kQYCallStatusConnectedOutgoing);
        auto card = list_->contactViewControllerForRecentCallContact(call, ann);
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->isUnknownContact());
        EXPECT_EQ(card->actions() & 0x80, 0x80u);
        ASSERT_TRUE(card->highlightedProperty());
        EXPECT_EQ(card->highlightedProperty()->key, PCContactPhoneNumbersKey);
        EXPECT_EQ(card->highlightedProperty()->identifier, ann->phoneNumbers()[0].identifier);
        // The number is highlighted for both calls, but marked important just for the missed one.
        EXPECT_EQ(card->highlightedProperty()->important, missed);
        EXPECT_TRUE(kq::as<XNRecentsContactHeaderViewController>(card->contactHeaderViewController()));
    }
    // Both cards refuse actions and editing; the blocked flag decides nothing but the name shown.
    for (bool blocked : {true, false}) {
        auto call = makeRecentCall("x", "");
        call->setCallerIdIsBlocked(blocked);
        auto card = list_->contactViewControllerForRecentCall(call);
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->allowsActions());
        EXPECT_FALSE(card->allowsEditing());
        EXPECT_EQ(card->alternateName(), blocked ? "No Caller ID" : "Unknown Caller");
    }
    // A handle set on the card wins over the type of the call's own handle: a phone call with an
    // email handle gives the email key. In the last row an unknown handle gives no key at all,
    // without falling back to the call's email type. An empty handleType means that setHandle is
    // not called.
    struct Case {
        WXHandleType callType;
        std::optional<WXHandleType> handleType;
        std::optional<std::string> key;
    } cases[] = {{WXHandleType::PhoneNumber, std::nullopt, PCContactPhoneNumbersKey},
                 {WXHandleType::EmailAddress, std::nullopt, PCContactEmailAddressesKey},
                 {WXHandleType::Generic, std::nullopt, std::nullopt},
                 {WXHandleType::PhoneNumber, WXHandleType::EmailAddress, PCContactEmailAddressesKey},
                 {WXHandleType::EmailAddress, WXHandleType::Unknown, std::nullopt}};
    for (const auto& c : cases) {
        auto card = PHContactViewController::viewControllerForUnknownContact(PCMutableContact::init());
        auto call = makeRecentCall("k", "someone", c.callType);
        card->setRecentCall(call);
        if (c.handleType) card->setHandle({*c.handleType, "v"});
        EXPECT_EQ(card->primaryPropertyKey(), c.key);
    }
}

TEST_F(XNRecentCallDetailsTest, OpeningPushesKnownCardsAtOnceAndOthersAfterTheLookup) {
    makeList();
    auto known = makeRecentCall("k", "5551234");
    // The contact identifier is what spares this call the lookup, so its card must be on top
    // before the queue has run.
    known->setContactIdentifier("contact-1");
    list_->showRecentCallDetailsViewControllerForRecentCallAnimated(known, true);
    EXPECT_TRUE(kq::as<PHContactViewController>(nav_->topViewController())) << "pushed at once";
    nav_->popViewControllerAnimated(false);
    // Drains whatever the first opening left queued, so that it cannot touch the stack during the
    // next steps.
    runUntilIdle();

    WXTelephonyTesting::setMetadata("5559876", "WXGeoLocationMetadataCacheDataProvider", "Springfield");
    auto cache = WXMetadataCache::initWithDataProviders({WXGeoLocationMetadataCacheDataProvider::init()});
    cache->updateCacheWithDestinationIDs({WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("5559876", "us")});
    // The cache fills asynchronously; advancing the clock and draining the queue lets the place
    // name arrive before the list is handed the cache.
    advance(1);
    runUntilIdle();
    list_->setMetadataCache(cache);
    auto stranger = makeRecentCall("s", "5559876");
    list_->showRecentCallDetailsViewControllerForRecentCallAnimated(stranger, false);
    EXPECT_EQ(nav_->topViewController(), list_) << "waits for the business lookup";
    runUntilIdle();
    auto card = kq::as<PHContactViewController>(nav_->topViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->recentCall(), stranger);
    EXPECT_EQ(card->message(), "Springfield") << "no business: the number's place";

    // An edit that changes the contact swaps the page without animation.
    auto edited = PCMutableContact::init();
    edited->setGivenName("Bo");
    card->_completeWithContact(edited);
    auto fresh = kq::as<PHContactViewController>(nav_->topViewController());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, card);
    EXPECT_EQ(fresh->contact(), edited);
    // Still the list and one card: the new page takes the old one's position instead of being
    // stacked on it, so going back leads to the list.
    EXPECT_EQ(nav_->viewControllers().size(), 2u);

    // A business found for the number opens its place card, the call's list as its first section.
    WXMapItemTesting::setMapItem("5559876", WXMapItem::initWithName("Bakery"));
    // Back to the list, then the same call again; what has changed is the map item now registered
    // for its number, and that alone turns the contact card into a place card.
    nav_->popViewControllerAnimated(false);
    list_->showRecentCallDetailsViewControllerForRecentCallAnimated(stranger, false);
    runUntilIdle();
    auto place = kq::as<PlaceViewController>(nav_->topViewController());
    ASSERT_TRUE(place) << "the place card, made by its class name";
    EXPECT_EQ(place->mapItem()->name(), "Bakery");
    ASSERT_EQ(place->additionalViewControllers().size(), 1u);
    auto section = kq::as<XNRecentsMapItemHeaderViewController>(place->additionalViewControllers().front());
    ASSERT_TRUE(section);
    EXPECT_EQ(section->recentCall(), stranger);
}

TEST_F(XNRecentCallDetailsTest, AGroupCallHasOneContactPerParticipant) {
    makeList();
    auto group = makeRecentCall("g", "1");
    group->setRemoteParticipantHandles(
        {{WXHandleType::PhoneNumber, "5550001"}, {WXHandleType::PhoneNumber, "5550002"}, {WXHandleType::EmailAddress, "a@b.c"}});
    // The test itself stores no contacts, yet every handle, the email address included, must yield
    // a non-null contact, so that both lists have one entry per participant.
    auto [handles, contacts] = list_->participantContactsForRecentCall(*group);
    ASSERT_EQ(handles.size(), 3u);
    ASSERT_EQ(contacts.size(), 3u);
    for (const auto& contact : contacts) EXPECT_TRUE(contact);
    list_->showRecentCallDetailsViewControllerForRecentCallAnimated(group, true);
    // The participants page is expected with no queue run in between: a group call does not wait
    // for a business lookup.
    auto participants = kq::as<PHContactsTableViewController>(nav_->topViewController());
    ASSERT_TRUE(participants) << "the participants list, made by its class name";
    EXPECT_EQ(participants->contactArray().size(), 3u);
    EXPECT_EQ(participants->contactHandles().size(), 3u);
}

}  // namespace
