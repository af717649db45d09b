/*
 * Drives the cellular plan choice page through scripted plan states and checks the state it picks,
 * the texts and buttons it shows, the events it counts and its layout. A test sets the script,
 * shows the page and posts a plan-info notification, and until that notification the page stays in
 * its waiting state. Events are held back by a record kept on the controller class, not on the
 * page, so that record must be cleared, or the page left through Next, before the same event is
 * counted again. The last test also runs a real listener to see what the page sends to the update
 * relay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

#include "companion/optins/ZEBTidoraChoiceViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/kits/setupsupport/QDRCellularSetUpReporter.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/stores/telephony/QTCellularPlanService.h"

namespace {

using State = ZEBTidoraChoiceViewController::State;
using SetUp = KQCellularPlanTesting::SetUp;

class ZEBTidoraChoiceTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        registry->setCapabilities(watch, std::set<std::string>{ZEBCapabilityTidora});
        runUntilIdle();
        // The logged events belong to the class and outlive a page. Left over from an earlier
        // test, they would keep an event from being counted in this one.
        ZEBTidoraChoiceViewController::setLoggedEvents(std::nullopt);
        QDRCellularSetUpReporterTesting::reset();
    }
    // A page that has had its first plan-info notification under `script`.
    std::shared_ptr<ZEBTidoraChoiceViewController> informed(const ::SetUp& script) {
        // The script has to be in place before the page is shown and notified, as the page reads
        // it then. The leading :: is needed because the fixture's own SetUp method hides the alias
        // of that name.
        KQCellularPlanTesting::setSetUp(script);
        auto page = show<ZEBTidoraChoiceViewController>();
        KQCellularPlanTesting::postPlanInfoChange();
        runUntilIdle();
        return page;
    }
    static int count(int64_t event) {
        // An event that was not counted has no entry in the map, and is reported as zero.
        auto counts = QDRCellularSetUpReporterTesting::counts();
        return counts.contains(event) ? counts[event] : 0;
    }
    static void tap(const std::shared_ptr<UXButton>& button) { button->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }
};

TEST_F(ZEBTidoraChoiceTests, NeedsToRunOnlyWhenARemotePlanIsOfferedAndEndsProvisioningOtherwise) {
    KQCellularPlanTesting::setSetUp({.shouldOfferRemotePlan = true});
    EXPECT_TRUE(ZEBTidoraChoiceViewController::controllerNeedsToRun());
    EXPECT_TRUE(ZEBTidoraChoiceViewController::controllerNeedsToRun());
    EXPECT_EQ(count(1), 1) << "once per counting period";
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningFinishes(), 0);
    // An empty script offers no remote plan, so the page declines, counts event 3 and ends the
    // remote provisioning.
    KQCellularPlanTesting::setSetUp({});
    EXPECT_FALSE(ZEBTidoraChoiceViewController::controllerNeedsToRun());
    EXPECT_EQ(count(3), 1);
    registry->setCapabilities(watch, std::set<std::string>{});
    runUntilIdle();
    EXPECT_FALSE(ZEBTidoraChoiceViewController::controllerNeedsToRun());
    EXPECT_EQ(count(3), 1) << "no cellular watch: nothing counted";
    // Both refusals end the provisioning, the one without an offer and the one without the
    // capability, although only the first is counted as an event.
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningFinishes(), 2);
}

TEST_F(ZEBTidoraChoiceTests, TheFirstMatchingRuleChoosesTheState) {
    auto preinstall = KQCellularPlanItem::initWithStatus(6);
    auto errors = std::vector<KQErrorRef>{KQError::make("a", 1), KQError::make("b", 2)};
    auto two = std::vector{KQCellularSubscriptionContext::initWithLabel("Home"), KQCellularSubscriptionContext::initWithLabel("Work")};
    struct Case {
        const char* name;
        ::SetUp script;
        bool planSetUp;
        State state;
        int64_t event;
    };
    // Rows combine conditions to pin the order of the rules. The second has both a consent request
    // and a set-up plan and must give Consent; the fourth and fifth differ only in
    // allowAddOrSetUp, which turns the same errors from Errors into SetUp.
    for (const Case& c : std::vector<Case>{
             {"pre-install even with consent", {.selectedPlan = preinstall, .consentType = 1}, false, State::Preinstall, 7},
             {"consent before a set-up plan", {.consentType = 2}, true, State::Consent, 10},
             {"set up", {}, true, State::Continue, 6},
             {"errors, adding not allowed", {.useErrors = errors}, false, State::Errors, 9},
             {"errors, adding allowed", {.useErrors = errors, .allowAddOrSetUp = true}, false, State::SetUp, 5},
             {"two lines", {.subscriptions = two}, false, State::DualSIM, 5},
             {"trial", {.offerTrial = true}, false, State::Trial, 8},
         }) {
        SCOPED_TRACE(c.name);
        // The set-up flag is stored apart from the script, so each row sets both, and before the
        // page is shown.
        KQCellularPlanTesting::setPlans(std::nullopt, c.planSetUp);
        auto page = informed(c.script);
        EXPECT_EQ(page->state(), c.state);
        EXPECT_EQ(count(c.event), 1);
        EXPECT_FALSE(page->nextNavBarButtonItem() == page->navigationItem()->rightBarButtonItem());
        // SetUp and DualSIM both count event 5. Without clearing the log, the second of these rows
        // would add nothing, and without resetting the counts a total from an earlier row could
        // satisfy it.
        ZEBTidoraChoiceViewController::setLoggedEvents(std::nullopt);
        QDRCellularSetUpReporterTesting::reset();
    }
    KQCellularPlanTesting::setPlans(std::nullopt, false);
}

TEST_F(ZEBTidoraChoiceTests, WaitsForTheFirstNotificationAndNextMovesOnCountingEveryTap) {
    KQCellularPlanTesting::setSetUp({});
    auto page = show<ZEBTidoraChoiceViewController>();
    // Asking for an update directly is not enough to leave the waiting state: no notification has
    // been posted, so both calls end in Waiting.
    page->updateUIFromCellularPlanItems();
    page->updateUIFromCellularPlanItems();
    EXPECT_EQ(page->state(), State::Waiting);
    EXPECT_TRUE(page->spinner()->isAnimating());
    EXPECT_EQ(page->spinnerExplanation()->text(), "Checking your cellular plan…");
    EXPECT_TRUE(page->upperButton()->isHidden());
    EXPECT_EQ(count(4), 1) << "shown twice, counted once";
    page->userTappedNext();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(count(13), 1);
    EXPECT_TRUE(ZEBTidoraChoiceViewController::loggedEvents().empty()) << "navigating on ends the counting period";
    auto next = show<ZEBTidoraChoiceViewController>();
    next->updateUIFromCellularPlanItems();
    // Only the log of events already seen was emptied by moving on; the totals were kept, so the
    // second page takes event 4 from 1 to 2.
    EXPECT_EQ(count(4), 2) << "a new period counts again";
}

TEST_F(ZEBTidoraChoiceTests, TheTitleFollowsThePlanOnceItIsSetUp) {
    KQCellularPlanTesting::setPlans(std::nullopt, false);
    auto page = informed({});
    EXPECT_EQ(page->titleLabel()->text(), "Cellular");
    KQCellularPlanTesting::setPlans(std::nullopt, true);
    // The page is not shown again: a further notification makes the existing one read the plan
    // anew and change its title.
    KQCellularPlanTesting::postPlanInfoChange();
    runUntilIdle();
    ASSERT_EQ(page->state(), State::Continue);
    EXPECT_EQ(page->titleLabel()->text(), "Cellular Is Set Up");
    KQCellularPlanTesting::setPlans(std::nullopt, false);
}

TEST_F(ZEBTidoraChoiceTests, ErrorsAreListedOnceEachInTheOrderFirstSeen) {
    auto first = KQError::make("x", 1), second = KQError::make("y", 2);
    // The first error is reported twice, at both ends of the list. The text must hold it once, in
    // its first place, with two carriage returns between the entries.
    auto page = informed({.useErrors = {first, second, first}});
    EXPECT_EQ(page->messageTextLabel()->text(), first->localizedDescription() + "\r\r" + second->localizedDescription());
    EXPECT_EQ(page->upperButtonTitle(), "Continue");
    EXPECT_FALSE(page->lowerButtonTitle());
    EXPECT_TRUE(page->lowerSkipButton()->isHidden());
    // In this state the upper button sets nothing up; it moves on, and with the skip button hidden
    // it is the way forward within the content.
    tap(page->upperButton());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
}

TEST_F(ZEBTidoraChoiceTests, APlanSetUpBetweenTheTwoChecksLeavesThePageUnchanged) {
    auto page = informed({.offerTrial = true});
    // The new script offers no trial, so a Trial state after the update can only be the old one
    // left in place.
    ASSERT_EQ(page->state(), State::Trial);
    // Asked by the title, by the set-up rule, then once more by the next rule.
    KQCellularPlanTesting::setSetUp({.setUpAfterAsks = 2});
    // With setUpAfterAsks at 2 the title and the set-up rule still hear "not set up", so Continue
    // is passed over. The third question hears "set up", so SetUp is refused as well. No rule is
    // left to match, and neither event 5 nor event 6 is counted.
    page->updateUIFromCellularPlanItems();
    EXPECT_EQ(page->state(), State::Trial);
    EXPECT_EQ(count(5), 0);
    EXPECT_EQ(count(6), 0);
}

TEST_F(ZEBTidoraChoiceTests, DualSIMOffersOnlyTheFirstTwoLinesAndSetsUpTheTappedOne) {
    auto page = informed({.subscriptions = {KQCellularSubscriptionContext::initWithLabel("Home"),
                                            KQCellularSubscriptionContext::initWithLabel("Work"),
                                            KQCellularSubscriptionContext::initWithLabel("Travel")},
                          .setUpError = KQError::make("setup", 4)});
    EXPECT_EQ(page->upperButtonTitle(), "Set Up Home");
    EXPECT_EQ(page->lowerButtonTitle(), "Set Up Work");
    // The log names every line offered, also the one no pill shows.
    bool logged = false;
    // Each matching line overwrites the result, so the last one logged decides. It must name both
    // the first and the third line.
    for (const std::string& line : log().texts())
        if (line.find("updateUIToShowSetUpNowMultipleSubscriptions serviceSubscriptionsToOfferUser:") != std::string::npos)
            logged = line.find("subscription Home") != std::string::npos && line.find("subscription Travel") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(page->lowerSkipButton()->isHidden());
    tap(page->lowerButton());
    // The outcome of the set-up arrives through queued work, so the calls and the presented error
    // are read only after the queue has run.
    runUntilIdle();
    EXPECT_EQ(KQCellularPlanTesting::setUpCalls(), std::vector<std::string>{"setUp Work"});
    EXPECT_EQ(KQCellularPlanTesting::presentedErrors().size(), 1u);
    EXPECT_TRUE(log().contains("Error setting up cellular plan - subscriptionContext:"));
    EXPECT_TRUE(engine->calls.empty()) << "the next notification moves the page, not the set-up";
    EXPECT_EQ(count(12), 0) << "no event for a line's set-up";
}

TEST_F(ZEBTidoraChoiceTests, TheTrialTextFallsBackAndNamesTheCarrier) {
    struct Case {
        std::string type, message;
    };
    // An empty type and an unknown one both take the trial wording; "free" has a wording of its
    // own. The carrier's name is filled in either way.
    for (const Case& c : std::vector<Case>{{"free", "Acme offers a free plan for your watch."},
                                           {"", "Acme offers a trial plan for your watch."},
                                           {"unheard", "Acme offers a trial plan for your watch."}}) {
        auto page = informed({.offerTrial = true, .trialType = c.type, .carrierName = "Acme"});
        EXPECT_EQ(page->messageTextLabel()->text(), c.message) << c.type;
    }
}

TEST_F(ZEBTidoraChoiceTests, ConsentSendsResponseZeroAndRereadsTheState) {
    auto plan = KQCellularPlanItem::initWithStatus(1);
    auto page = informed({.selectedPlan = plan, .consentType = 2, .consentPlan = plan, .consentMessage = "Allow Acme?"});
    EXPECT_EQ(page->messageTextLabel()->text(), "Allow Acme?");
    // The consent request is taken out of the script before the tap, so that the re-read after the
    // response can find something new. With it still there, the consent rule would match again and
    // the state would stay Consent.
    KQCellularPlanTesting::setSetUp({.selectedPlan = plan});
    QTCellularPlanServiceTesting::setConsentError(KQError::make("consent", 1));
    tap(page->upperButton());
    runUntilIdle();
    // The error is held by the testing service rather than by the page, so it is cleared once the
    // tap has been handled.
    QTCellularPlanServiceTesting::setConsentError(nullptr);
    // Stops the test here when no response was sent, since the following lines index the first
    // entry.
    ASSERT_EQ(QTCellularPlanServiceTesting::consents().size(), 1u);
    EXPECT_EQ(QTCellularPlanServiceTesting::consents()[0].response, 0);
    EXPECT_EQ(QTCellularPlanServiceTesting::consents()[0].plan, plan);
    EXPECT_TRUE(QTCellularPlanServiceTesting::consents()[0].isRemote);
    EXPECT_EQ(count(14), 1);
    EXPECT_TRUE(log().contains("Error from userDidProvideConsentResponse - "));
    EXPECT_EQ(page->state(), State::SetUp) << "re-read after the consent, even a failed one";
    tap(page->lowerSkipButton());
    EXPECT_EQ(count(11), 1);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
}

}  // namespace

namespace {

// The pills stack under the message, the skip button 8 points under the
// last pill shown; the content sits in the scroll view under a top inset T.
TEST_F(ZEBTidoraChoiceTests, LayoutStacksTheShownControlsInTheScrollView) {
    // padding is the side margin and inset the top inset T, both depending on the zoom; lower
    // tells whether a second pill is shown, which moves the skip button down.
    struct Case {
        ::SetUp script;
        bool zoomed;
        double padding, inset;
        bool lower;
    };
    const Case cases[] = {
        {{}, false, 43.5, 32, false},
        {{.subscriptions = {KQCellularSubscriptionContext::initWithLabel("A"), KQCellularSubscriptionContext::initWithLabel("B")}}, true, 16, 27, true},
    };
    XKTSetScreenClass(XKTScreenClass::Regular);
    for (const auto& c : cases) {
        XKTSetDisplayZoomed(c.zoomed);
        auto page = informed(c.script);
        page->viewDidLayoutSubviews();
        const double W = 375, P = c.padding, T = c.inset;
        EXPECT_EQ(page->sidePadding(), P);
        EXPECT_EQ(page->scrollView()->frame(), (GRRect{0, T, W, 667 - T}));
        EXPECT_EQ(page->contentView()->superview(), page->scrollView());
        const GRRect message = page->messageTextLabel()->frame();
        EXPECT_EQ(message.x(), P);
        EXPECT_EQ(message.width(), W - 2 * P);
        const auto title = page->titleLabel();
        // A page without a picture counts as height zero, so the same sum holds: from the title's
        // last baseline to the message's first there are 20 + 40 + 27 = 87 points plus the
        // picture.
        const double watchHeight = page->imageView() ? page->imageView()->sizeThatFits({W, 667}).height : 0;
        EXPECT_DOUBLE_EQ(message.y() + page->messageTextLabel()->firstBaseline(),
                         title->frame().y() + title->lastLineBaseline() + 20 + watchHeight + 40 + 27)
            << "the message's first baseline under the watch picture";
        const GRRect upper = page->upperButton()->frame();
        EXPECT_EQ(upper.y(), message.maxY() + 20);
        EXPECT_EQ(upper.x(), std::floor((W - upper.width()) / 2));
        EXPECT_GT(upper.width(), 0);
        const GRRect skip = page->lowerSkipButton()->frame();
        const GRRect above = c.lower ? page->lowerButton()->frame() : upper;
        if (c.lower) { EXPECT_EQ(above.y(), upper.maxY() + 8); }
        EXPECT_EQ(skip.y(), above.maxY() + 8);
        // The spinner is hidden here, so the skip button is the lowest shown control.
        const double B = skip.maxY() + 5;
        // The three values belong together. With T = 32 the scroll view starts at 32, the content
        // at -64 and the offset is -32, so the content's top lands at 32 - 64 + 32 = 0 on the
        // screen. A skip button ending at 500 gives B = 505 and a content height of 473.
        EXPECT_EQ(page->contentView()->frame(), (GRRect{0, -2 * T, W, B}));
        EXPECT_EQ(page->scrollView()->contentSize(), (GRSize{W, B - T}));
        EXPECT_EQ(page->scrollView()->contentOffset(), (GRPoint{0, -T}));
    }
    // The second row leaves the display zoomed, and the page built next is measured as an unzoomed
    // one.
    XKTSetDisplayZoomed(false);
    // Tall screens move the title 20 points down; the message follows it.
    auto page = informed({});
    const double regularTitle = page->titleLabel()->frame().y();
    XKTSetScreenClass(XKTScreenClass::Tall);
    page->viewDidLayoutSubviews();
    const auto title = page->titleLabel();
    EXPECT_EQ(title->frame().y(), regularTitle + 20);
    ASSERT_TRUE(page->imageView());
    EXPECT_TRUE(shipped(page->imageView()->image()));
    EXPECT_TRUE(shipped(UXImage::imageNamedInBundleScale(ZEBDeviceAssetPath(ZEBTidoraVariantResource), nullptr, 2)));
    const double watchHeight = page->imageView()->sizeThatFits({375, 667}).height;
    // The gap under the picture is 27 here instead of 40. The title goes down 20 but the gap loses
    // 13, so the message ends up 7 points lower as long as the title and the picture keep their
    // sizes.
    EXPECT_DOUBLE_EQ(page->messageTextLabel()->frame().y() + page->messageTextLabel()->firstBaseline(),
                     title->frame().y() + title->lastLineBaseline() + 20 + watchHeight + 27 + 27);
    XKTSetScreenClass(std::nullopt);
}

TEST(ZEBTidoraImageTests, OnlyTheTwoVariantPhonesTakeTheVariantImage) {
    // The type is matched whole: "PH-C", a prefix of both variant types, and "PH-C3", their
    // neighbour, take the regular image, as does an empty type.
    const std::pair<const char*, const char*> cases[] = {
        {"PH-C1", "Screen-Tidora-Compact"}, {"PH-C2", "Screen-Tidora-Compact"},
        {"PH-C3", "Screen-Tidora"}, {"PH-C", "Screen-Tidora"}, {"", "Screen-Tidora"}};
    for (const auto& [type, name] : cases) EXPECT_EQ(ZEBTidoraImageResourceName(type), name) << type;
}

// Error 32 of the plan service's domain asks the update relay for one scan
// per page, however often it is reported; the same code elsewhere asks nothing.
TEST_F(ZEBTidoraChoiceTests, UpdateNeededErrorStartsOneScanThroughTheRelay) {
    // Guards types and peers, which the listener's handlers fill while the test's own thread reads
    // types.
    std::mutex mutex;
    std::vector<std::string> types;
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> peers;
    auto listener = KQQIPCPeerListener::initWithServiceName(QWZServiceName);
    listener->setEventHandler([&](const KQQIPCPeerEvent& event) {
        if (event.type != KQQIPCPeerEvent::Type::Connection) return;
        std::lock_guard lock(mutex);
        // Keeps a reference to the connection for the rest of the test, beyond the event that
        // delivered it.
        peers.push_back(event.connection);
        // The handler is attached before resume, so that it is in place when the first message is
        // delivered.
        event.connection->setEventHandler([&](const KQQIPCPeerEvent& message) {
            if (!message.isMessage()) return;
            std::lock_guard lock(mutex);
            types.push_back(message.message.getString(QWZMessageTypeKey));
        });
        event.connection->resume();
    });
    listener->resume();
    // Waits until at least that many messages have arrived or the patience runs out, and returns a
    // copy of what is there in both cases. A caller therefore has to check the result itself.
    auto received = [&](size_t atLeast, std::chrono::milliseconds patience = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // Held only inside this block. It is released before the sleep, so the handler can
                // add messages, and also on break, so the lock taken after the loop does not block
                // on the same mutex.
                std::lock_guard lock(mutex);
                if (types.size() >= atLeast) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex);
        return types;
    };

    auto page = informed({.useErrors = {KQError::make("x", 1), KQError::make(QTCellularPlanErrorDomain, 32)}});
    ASSERT_TRUE(page->subManager());
    // Reports the same error to the same page a second time, which must not lead to a second scan.
    KQCellularPlanTesting::postPlanInfoChange();
    runUntilIdle();
    // Code 32 again, but from another domain: this page creates no manager, so both the domain and
    // the code have to match.
    auto other = informed({.useErrors = {KQError::make("elsewhere", 32)}});
    EXPECT_FALSE(other->subManager());
    EXPECT_EQ(received(2), (std::vector<std::string>{"AddClient", "ScanForUpdates"}));
    // Asks for a third message that should not come, so this call normally uses up its whole
    // patience. That is why it gets 100 milliseconds and not the 30 second default.
    EXPECT_EQ(received(3, std::chrono::milliseconds(100)).size(), 2u) << "one scan per page";
    // The handlers refer to the mutex and vectors of this test by reference, so the listener is
    // cancelled before those go out of scope.
    listener->cancel();
}

}  // namespace
