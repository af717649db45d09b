// The add-friend screen: what typing, finishing an address, the contact
// picker and search results add, the one-atom-per-person rule, the friend
// limit, the first search and the suggestions, searches replacing each
// other, the listener and Cancel.

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "fitness/sharing/QYAddFriendViewController.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/contactsinterface/PCContactPickerViewController.h"
#include "platform/kits/messages/QLXDaemonController.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Kind = MXComposeRecipientKind;

// Counts calls rather than setting a flag, so a test can tell one closing from two. The fixture
// hands the same recorder to every screen it shows, so the count runs over the whole test, not per
// screen.
struct DismissRecorder : QYAddFriendViewControllerDelegate {
    int dismissals = 0;
    void addFriendViewControllerDidDismiss(QYAddFriendViewController&) override { ++dismissals; }
};

// A test prepares friends, accounts and scripted answers first and then calls show(), because
// opening the screen already starts its first search. After that it acts on the returned screen
// and calls runUntilIdle() before reading anything that arrives later. The presenter and the
// navigation controller are kept apart because alerts are looked up on one or the other, depending
// on whether the add-friend screen is still open.
class AddFriendTest : public SharingTestEnvironment {
protected:
    // Friends taking all but `allowed` of the places; Bo's address among them.
    void leavePlaces(int64_t allowed) {
        std::vector<KSFriendRef> friends;
        for (int64_t i = 0; i < kKSMaxNumberOfFriends - allowed; ++i)
            friends.push_back(KSFriend::friendWithValues({.displayName = "F", .destinations = {i == 0 ? "bo@example.com" : "f" + std::to_string(i) + "@x.org"}}));
        KSTesting::setFriends(*manager, friends);
    }
    // Presents without animation, then drains pending work and lays out the window, so the caller
    // gets a screen that is already on show with real frames. Each call replaces navigation, so
    // after a second show() that field refers to the newer screen.
    std::shared_ptr<QYAddFriendViewController> show() {
        auto screen = QYAddFriendViewController::initWithFriendListManagerFriendManager(manager, services.friendManager);
        screen->setDelegate(recorder);
        presenter->view();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        navigation = UXNavigationController::initWithRootViewController(screen);
        presenter->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
        runUntilIdle();
        UXTestDriver::layout(*window);
        return screen;
    }
    // The kind defaults to EmailAddress whatever the text looks like, so recipient("5550123") is a
    // number carried as an e-mail address. Pass Kind::PhoneNumber where the test depends on the
    // kind.
    static MXComposeRecipientRef recipient(const std::string& address, std::shared_ptr<const PCContact> contact = nullptr, Kind kind = Kind::EmailAddress) {
        return MXComposeRecipient::initWithContactAddressKind(std::move(contact), address, kind);
    }
    static std::vector<std::string> addresses(const QYAddFriendViewController& screen) { return screen.recipientView()->uncommentedAddresses(); }
    // An empty string leaves that property unset, which is how the tests make someone with only a
    // number or with nothing at all. The identifier is built from the e-mail alone, so everyone
    // made without one gets "c-"; the tests tell such people apart by comparing the contact
    // objects.
    static std::shared_ptr<PCMutableContact> contact(const std::string& email, const std::string& phone) {
        auto made = PCMutableContact::initWithIdentifier("c-" + email);
        if (!email.empty()) made->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue(std::nullopt, email)});
        if (!phone.empty()) made->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, PCPhoneNumber{phone})});
        return made;
    }

    std::shared_ptr<UXViewController> presenter = UXViewController::init();
    // Null until show() runs. Tests about the end of the screen's life reset it themselves, since
    // it is one of the owners that keep the screen alive.
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<DismissRecorder> recorder = std::make_shared<DismissRecorder>();
};

TEST_F(AddFriendTest, TypedTextBecomesARecipientOfItsGuessedKindOnlyWhenItIsANumberOrAnAddress) {
    struct Guess {
        const char* text;
        int64_t guessed;
    };
    // A prefix is enough for the guess: "mailto:ann" counts as an address and "tel:5550123" as a
    // number. Plain "Ann" gives 5, the answer for text that is neither. The escaped cases are
    // digits outside ASCII, which must count as a number as well.
    for (const auto& c : {Guess{"ann@example.com", 0}, Guess{"mailto:ann", 0}, Guess{"tel:5550123", 1}, Guess{"Ann", 5},
                          Guess{"5550123", 1}, Guess{"\u0665\u0665\u0665\u0660\u0661\u0662\u0663", 1}, Guess{"\uFF15\uFF15\uFF15", 1}})
        EXPECT_EQ(QYAddFriendViewController::_guessedKindForString(c.text), c.guessed) << c.text;

    // Five free places keep the friend limit out of the way, so a missing atom here can only come
    // from the guess.
    leavePlaces(5);
    auto screen = show();
    auto& field = *screen->recipientView();
    // The punctuation is dropped when the text becomes an atom: "(555) 555-0123" is stored as
    // 5555550123. Finishing is a separate step, as typing alone adds nothing.
    field._typeText("(555) 555-0123");
    field._finishEnteringAddress();
    field._typeText("cy@example.com");
    field._finishEnteringAddress();
    field._typeText("hello there");
    field._finishEnteringAddress();
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"5555550123", "cy@example.com"}));
    // The recipients carry the guessed numbers themselves: 1 a phone number, 0 an e-mail address.
    EXPECT_EQ(int64_t(field.recipients()[0]->kind()), 1);
    EXPECT_EQ(int64_t(field.recipients()[1]->kind()), 0);
    EXPECT_EQ(field.text(), "hello there") << "neither a number nor an address stays as text";
}

// The steps build on each other in one field: typed number, picked card, bare match, then search
// result. Each expectation therefore depends on the atoms left by the step before, and the order
// cannot be changed freely.
TEST_F(AddFriendTest, OneAtomPerPersonExceptForPickedSearchResults) {
    leavePlaces(5);
    auto screen = show();
    auto& field = *screen->recipientView();
    field._typeText("555-0123");
    field._finishEnteringAddress();
    // Both entries reduce to 5550123, so the second finds its own address already in the field.
    field._typeText("555-0123");
    field._finishEnteringAddress();
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"5550123"})) << "the same address twice adds nothing";

    // The picked e-mail of the person whose number was typed replaces the typed atom.
    auto ann = contact("ann@example.com", "+1 555 0123");
    // Ann's card holds the number as "+1 555 0123" while the atom says 5550123. The two must be
    // matched despite the country code, or the field would end up with two atoms for one person.
    screen->contactPickerDidSelectContactProperty(*screen->peoplePicker(), ann,
                                                  {.contactIdentifier = ann->identifier(), .key = PCContactEmailAddressesKey, .value = "ann@example.com"});
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"ann@example.com"}));
    // The replacement also brings the contact along. The next merge relies on it, because only
    // through the card can 5550123 be recognised as Ann.
    EXPECT_EQ(field.recipients()[0]->contact(), ann);

    // A match without a contact changes nothing; a picked search result is added as it is.
    screen->_mergeRecipient(recipient("5550123"));
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"ann@example.com"}));
    // The same person by her number: a search result, left unmerged when picked.
    MXComposeTesting::scriptResults("ann", {{recipient("15550123", ann, Kind::PhoneNumber)}});
    field._typeText("ann");
    runUntilIdle();
    ASSERT_EQ(screen->searchResults().size(), 1u);
    UXTestDriver::selectRow(*screen->tableView(), UXIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"ann@example.com", "15550123"}));
    // Picking a result ends the search, so the table goes back to the suggestions without the text
    // being cleared by hand.
    EXPECT_TRUE(screen->showsSuggestions());

    // The picker offers only contacts with an address or a number, one value at a time.
    const auto& picker = *screen->peoplePicker();
    EXPECT_FALSE(picker.selectsWholeContact);
    EXPECT_FALSE(picker.isContactEnabled(*contact("", "")));
    EXPECT_TRUE(picker.isContactEnabled(*contact("", "555")));
}

// With two places left the third merge is the first to go over. The expected list keeps a and b,
// so the newest recipient gives way and the earlier ones stay.
TEST_F(AddFriendTest, ARecipientOverTheLimitIsTakenOutAgainAndTheLimitAlertShows) {
    leavePlaces(2);
    auto screen = show();
    for (const char* a : {"a@x.org", "b@x.org", "c@x.org"}) screen->_mergeRecipient(recipient(a));
    // The alert is looked up only after pending work has run; the merges alone do not promise that
    // it is already presented.
    runUntilIdle();
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"a@x.org", "b@x.org"}));
    // The cast gives null both when nothing is presented and when something other than an alert
    // is, so the assertion below covers both cases.
    auto alert = std::dynamic_pointer_cast<UXAlertController>(navigation->presentedViewController());
    ASSERT_TRUE(alert) << "presented by the screen's navigation controller";
    EXPECT_EQ(alert->actions().size(), 1u);
}

// Follows one screen through its whole search life: the first search for "*", typing during it,
// two later searches of which one is cancelled, and the emptied field. Searches are numbered in
// starting order, and the later indexes depend on no step starting an extra one.
TEST_F(AddFriendTest, TheFirstSearchBuildsTheSuggestionsAndLaterSearchesReplaceEachOther) {
    leavePlaces(5);
    auto me = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierIdentityServices, "me@example.com");
    ATAccountStore::defaultStore()->addAccount(me);
    QLXTesting::setPreferredAccountDisplayName("+15550100");
    // Held searches answer only when deliver() is called with their task ID. This has to be set
    // before show(), or the first search would finish before anything could be typed during it.
    MXComposeTesting::setHoldsSearches(true);
    std::vector<MXComposeRecipientRef> many;
    for (int i = 0; i < 30; ++i) many.push_back(recipient("p" + std::to_string(i) + "@x.org"));
    // Two batches of 10 and 20 put the limit inside the second one: all of the first and 15 of the
    // second make 25. Dropping whole batches would give 10, and not cutting at all would give 30.
    MXComposeTesting::scriptResults("*", {std::vector<MXComposeRecipientRef>(many.begin(), many.begin() + 10),
                                          std::vector<MXComposeRecipientRef>(many.begin() + 10, many.end())});
    auto screen = show();
    ASSERT_EQ(MXComposeTesting::searches().size(), 1u);
    // A copy of the record as it stood at the start, so the checks below read what the search was
    // given then.
    auto first = MXComposeTesting::searches()[0];
    EXPECT_EQ(first.text, "*");
    // My account's address, my caller id and a friend's address are handed over as already chosen,
    // which keeps people who make no sense as suggestions out of the first search.
    for (const char* left : {"me@example.com", "+15550100", "bo@example.com"})
        EXPECT_NE(std::find(first.addressesAlreadyChosen.begin(), first.addressesAlreadyChosen.end(), left), first.addressesAlreadyChosen.end()) << left;

    // Typing while the first search runs starts nothing and keeps what it collected.
    screen->recipientView()->_typeText("p");
    EXPECT_EQ(MXComposeTesting::searches().size(), 1u);
    MXComposeTesting::deliver(first.taskID);
    runUntilIdle();
    EXPECT_TRUE(screen->finishedPopulatingSuggestions());
    EXPECT_EQ(screen->searchResults().size(), QYAddFriendViewController::kSuggestionLimit) << "suggestions come from the first 25";
    EXPECT_EQ(screen->searchManager()->searchTypes(), 19);
    EXPECT_TRUE(screen->showsSuggestions());

    // Later searches leave friends' addresses in; a cancelled one's late results are dropped.
    MXComposeTesting::setDeliversAfterCancel(true);
    MXComposeTesting::scriptResults("an", {{recipient("late@x.org")}});
    MXComposeTesting::scriptResults("ann", {{recipient("ann@x.org")}});
    // _typeText sets the whole text instead of adding to it, so the second call leaves "ann" in
    // the field. Each call starts a search, and the second one cancels the first.
    screen->recipientView()->_typeText("an");
    screen->recipientView()->_typeText("ann");
    EXPECT_FALSE(screen->showsSuggestions());
    // Index 0 is the first search, 1 is "an" and 2 is "ann". The list is read again because the
    // earlier copy knows nothing of the last two.
    auto searches = MXComposeTesting::searches();
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_TRUE(searches[1].cancelled);
    EXPECT_EQ(std::find(searches[2].addressesAlreadyChosen.begin(), searches[2].addressesAlreadyChosen.end(), "bo@example.com"),
              searches[2].addressesAlreadyChosen.end());
    MXComposeTesting::deliver(searches[1].taskID);
    MXComposeTesting::deliver(searches[2].taskID);
    runUntilIdle();
    ASSERT_EQ(screen->searchResults().size(), 1u);
    EXPECT_EQ(screen->searchResults()[0]->address(), "ann@x.org");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);

    // Clearing the text brings the suggestions back without another search. The 25 collected
    // recipients have no contact, so none of them can become a suggested person.
    screen->recipientView()->_typeText("");
    EXPECT_TRUE(screen->showsSuggestions());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1) << "no contact to reach: the placeholder row";
    // The device's store outlives the test.
    ATAccountStore::defaultStore()->removeAccount(me);
}

TEST_F(AddFriendTest, TheFieldSitsUnderTheBarsAtItsPreferredHeightUpToThreeTenthsOfTheViewAndTheListTakesTheRest) {
    auto screen = show();
    auto& field = *screen->recipientView();
    auto& table = *screen->tableView();
    const GRRect bounds = screen->view()->bounds();
    // Under the status bar (20) and the navigation bar (44): the top of the view's safe area.
    const double top = 64;
    EXPECT_EQ(screen->view()->safeAreaInsets().top, top);
    // The first case asks for an ordinary height and gets it. The second asks for the height of
    // the whole view and is cut to three tenths: in a view 1000 high, 300 for the field and the
    // rest below it for the list.
    struct Case {
        double preferred, height;
    } cases[] = {{MXComposeRecipientView::preferredHeight(), MXComposeRecipientView::preferredHeight()}, {bounds.height(), 0.3 * bounds.height()}};
    for (const auto& c : cases) {
        // Reports the new size the way the field does when its content grows. The frames change
        // only with the layout pass that follows, so reading them in between would show the
        // previous case.
        screen->composeHeaderViewDidChangeSize(field, {bounds.width(), c.preferred});
        UXTestDriver::layout(*window);
        EXPECT_EQ(field.frame().x(), 0) << c.preferred;
        EXPECT_DOUBLE_EQ(field.frame().y(), top) << c.preferred;
        EXPECT_EQ(field.frame().width(), bounds.width()) << c.preferred;
        EXPECT_DOUBLE_EQ(field.frame().height(), c.height) << c.preferred;
        EXPECT_DOUBLE_EQ(table.frame().minY(), field.frame().maxY()) << c.preferred;
        EXPECT_DOUBLE_EQ(table.frame().maxY(), bounds.height()) << c.preferred;
        EXPECT_EQ(table.frame().width(), bounds.width()) << c.preferred;
    }

    // Before the constraints solve, the frame pass alone puts both under the bars, keeping x and heights.
    field.setFrame({3, 0, 100, 44});
    table.setFrame({5, 0, 100, 200});
    // Called directly, with no layout of the window after it, since solving the constraints would
    // overwrite the frames being checked.
    screen->viewWillLayoutSubviews();
    EXPECT_EQ(field.frame(), (GRRect{3, top, bounds.width(), 44}));
    EXPECT_EQ(table.frame(), (GRRect{5, top + 44, bounds.width(), 200}));
}

TEST_F(AddFriendTest, DraggingTheListHidesTheKeyboard) {
    auto screen = show();
    // Checked before the drag because the last expectation would also hold if the field had never
    // been editing.
    ASSERT_TRUE(screen->recipientView()->textView()->isFirstResponder()) << "the field edits once the screen shows";
    // Touches are given in window coordinates, so the table's bounds are converted first. Starting
    // in the middle leaves room for 80 points of upward movement, made in two moves so that it
    // reads as a drag and not as a tap.
    const GRRect table = screen->tableView()->convertRectToView(screen->tableView()->bounds(), window.get());
    const double x = table.minX() + table.width() / 2, y = table.minY() + table.height() / 2;
    UXTestDriver::touchDown({x, y});
    UXTestDriver::touchMove({x, y - 40});
    UXTestDriver::touchMove({x, y - 80});
    UXTestDriver::touchUp({x, y - 80});
    EXPECT_FALSE(screen->recipientView()->textView()->isFirstResponder());
}

TEST_F(AddFriendTest, TheListenerLivesWithTheScreenAndCancelClosesAndTellsTheDelegate) {
    // Counts entries that match both the listener ID and the capability, so a listener registered
    // with another capability gives 0 and a double registration gives 2.
    auto listening = [] {
        auto all = QLXDaemonController::sharedInstance().listeners();
        return std::count_if(all.begin(), all.end(), [](const auto& entry) {
            return entry.first == kQYAddFriendListenerID && entry.second == kQLXListenerCapabilityAccounts;
        });
    };
    {
        // Holding the first search keeps it unfinished while Cancel is tapped, so closing must not
        // wait for it, and the unanswered search must not keep the screen alive either.
        MXComposeTesting::setHoldsSearches(true);
        auto screen = show();
        EXPECT_EQ(listening(), 1);
        ASSERT_TRUE(UXTestDriver::tapBarButton(*screen->navigationItem()->leftBarButtonItem())) << "also while the first search runs";
        runUntilIdle();
        EXPECT_EQ(recorder->dismissals, 1);
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        navigation.reset();
    }
    runUntilIdle();
    EXPECT_EQ(listening(), 0);
}

// ---- reachability, suggestions and Send

class InvitationsTest : public AddFriendTest {
protected:
    // The base runs first because leavePlaces() needs the manager it sets up. The reporter is
    // shared state outside the fixture, so TearDown takes it away again before the base is torn
    // down.
    void SetUp() override {
        AddFriendTest::SetUp();
        FitnessOWDReporter::setSharedOWDReporter(FitnessOWDReporter::initWithServerConnection(OWDServerConnection::initWithComponentId(67)));
        leavePlaces(5);
    }
    void TearDown() override {
        FitnessOWDReporter::setSharedOWDReporter(nullptr);
        AddFriendTest::TearDown();
    }
    static std::shared_ptr<PCMutableContact> person(const std::string& given, const std::string& email, const std::string& phone) {
        auto made = contact(email, phone);
        made->setGivenName(given);
        return made;
    }
    // Makes a destination reachable by one service only; a test that wants both calls it twice.
    // The text has to be the same one the screen will ask about.
    static void reach(const char* service, const std::string& destination) { KSTesting::setReachability(service, destination, true); }
    // Sees only alerts presented by the navigation controller. Once the screen has closed, an
    // alert appears on presenter instead and this returns null.
    std::shared_ptr<UXAlertController> alertOverScreen() const {
        return std::dynamic_pointer_cast<UXAlertController>(navigation ? navigation->presentedViewController() : nullptr);
    }
    // Each entry reads destination, caller id, service, joined by spaces. They are sorted because
    // the order of the calls is not part of what is tested; "+" sorts before letters, so numbers
    // come first.
    static std::vector<std::string> invitations() {
        std::vector<std::string> sent;
        for (const auto& call : KSTesting::clientCalls())
            if (call.operation == "sendInviteRequestToDestination:callerID:serviceIdentifier:completion:") sent.push_back(call.argument + " " + call.detail);
        std::sort(sent.begin(), sent.end());
        return sent;
    }
    static size_t friendChangeMetrics() { return KQDiagnosticsTesting::submittedMetrics(kQYFriendChangeMetricIdentifier).size(); }
};

TEST_F(InvitationsTest, SuggestionsAreTheReachablePeopleOnceEachByNameAndLeaveWhileInTheField) {
    auto ann = person("Ann", "ann@example.com", "555-0101");
    auto zed = person("Zed", "", "555-0102");
    auto cy = person("Cy", "cy@example.com", "");
    // The addresses "z", "a" and "c" are reachable by nobody. Suggestions can therefore only come
    // from the addresses and numbers on the contacts' cards. The scripted order Zed, Ann, Cy
    // differs from the expected one, so the sorting shows.
    MXComposeTesting::scriptResults("*", {{recipient("z", zed), recipient("a", ann), recipient("c", cy)}});
    reach(kKSNimbrelServiceIdentifier, "ann@example.com");
    reach(kKSChirvaServiceIdentifier, "555-0101");
    reach(kKSChirvaServiceIdentifier, "555-0102");
    auto screen = show();
    runUntilIdle();
    ASSERT_EQ(screen->reachableSuggestedContacts().size(), 2u) << "Cy reaches no service; Ann is listed once";
    ASSERT_EQ(screen->unselectedShownContacts().size(), 2u);
    EXPECT_EQ(screen->unselectedShownContacts()[0]->contact, ann);
    EXPECT_EQ(screen->unselectedShownContacts()[1]->contact, zed);
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);

    // The table draws no separators in this mode: each row draws its own hairline on its bottom
    // edge, from the table's separator inset to the trailing edge.
    EXPECT_EQ(table.metrics().separatorStyle, 0);
    for (int64_t row = 0; row < 2; ++row) {
        auto cell = table.cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, 0));
        ASSERT_TRUE(cell) << row;
        // A known height fixes the expected line: in a cell 60 high the hairline runs from 59.5 to
        // 60.
        cell->setFrame({0, 0, table.bounds().width(), 60});
        UXTestDriver::layout(*cell);
        std::shared_ptr<UXView> line;
        // Compares the exact class name, so labels and other derived views are passed over and the
        // plain view that is left is the hairline.
        for (const auto& sub : cell->contentView()->subviews())
            if (sub->className() == std::string("UXView")) line = sub;
        ASSERT_TRUE(line) << row;
        // The line lives inside the content view, so its frame is converted to the cell's
        // coordinates before it is compared with the cell's edges.
        const GRRect frame = line->convertRectToView(line->bounds(), cell.get());
        EXPECT_DOUBLE_EQ(frame.minX(), table.metrics().separatorInset.left) << row;
        EXPECT_DOUBLE_EQ(frame.maxX(), cell->bounds().width()) << row;
        EXPECT_DOUBLE_EQ(frame.height(), 0.5) << row;
        EXPECT_DOUBLE_EQ(frame.maxY(), cell->bounds().height()) << row;
    }

    // Picking Ann's row puts her in the field and takes the row out; removing her atom brings it back.
    UXTestDriver::selectRow(table, UXIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_EQ(screen->recipientView()->recipients().size(), 1u);
    const auto annAtom = screen->recipientView()->recipients()[0];
    EXPECT_EQ(screen->unselectedShownContacts().size(), 1u);
    screen->recipientView()->removeRecipient(annAtom);
    EXPECT_EQ(screen->unselectedShownContacts().size(), 2u);
}

TEST_F(InvitationsTest, SuggestionsStandByNameInTheOrderOfTheUsersLanguage) {
    auto zed = person("Zed", "", "555-0102");
    // The first byte of this name is 0xC3, above "a" (0x61) and "Z" (0x5A). Comparing bytes would
    // give Zed, ann, Élodie, the reverse of what is wanted for Zed; the lower-case "ann" tests the
    // same for letter case.
    auto elodie = person("\xC3\x89lodie", "", "555-0103");
    auto ann = person("ann", "", "555-0101");
    MXComposeTesting::scriptResults("*", {{recipient("z", zed), recipient("e", elodie), recipient("a", ann)}});
    for (const char* phone : {"555-0101", "555-0102", "555-0103"}) reach(kKSChirvaServiceIdentifier, phone);
    auto screen = show();
    runUntilIdle();
    std::vector<PCContactRef> order;
    for (const auto& suggestion : screen->unselectedShownContacts()) order.push_back(suggestion->contact);
    // Byte order would put "ann" and "Élodie" after "Zed".
    EXPECT_EQ(order, (std::vector<PCContactRef>{ann, elodie, zed}));
}

// Every recipient the screen makes carries the kinds invitations are sent by: 0 an e-mail address,
// 1 a phone number, whether it was picked from a card or suggested.
TEST_F(InvitationsTest, PickedAndSuggestedRecipientsAreKindZeroForAnAddressAndOneForANumber) {
    auto ann = person("Ann", "ann@example.com", "555-0101");
    auto zed = person("Zed", "", "555-0102");
    MXComposeTesting::scriptResults("*", {{recipient("a", ann), recipient("z", zed)}});
    reach(kKSNimbrelServiceIdentifier, "ann@example.com");
    reach(kKSChirvaServiceIdentifier, "555-0102");
    auto screen = show();
    runUntilIdle();
    auto picker = PCContactPickerViewController::init();
    struct Case {
        // Not only a label for failures: the loop removes the recipient again when this text
        // starts with "a card", so a new case has to be worded with that in mind.
        const char* how;
        std::function<void()> pick;
        const char* address;
        int64_t kind;
    };
    // The cases run in this order on one screen. Both suggestion cases select row 0: the first
    // takes Ann, her row leaves the list, and Zed moves up to row 0 for the second. The card with
    // both an address and a number shows that the address is preferred.
    const Case cases[] = {
        {"a card's address", [&] { screen->contactPickerDidSelectContactProperty(*picker, ann, {ann->identifier(), PCContactEmailAddressesKey, "e1", "ann@example.com"}); },
         "ann@example.com", 0},
        {"a card's number", [&] { screen->contactPickerDidSelectContactProperty(*picker, zed, {zed->identifier(), PCContactPhoneNumbersKey, "p1", "555-0102"}); },
         "555-0102", 1},
        {"a card with an address", [&] { screen->contactPickerDidSelectContact(*picker, ann); }, "ann@example.com", 0},
        {"a card with a number only", [&] { screen->contactPickerDidSelectContact(*picker, zed); }, "555-0102", 1},
        {"a suggestion reached by address", [&] { UXTestDriver::selectRow(*screen->tableView(), UXIndexPath::indexPathForRowInSection(0, 0)); },
         "ann@example.com", 0},
        {"a suggestion reached by number", [&] { UXTestDriver::selectRow(*screen->tableView(), UXIndexPath::indexPathForRowInSection(0, 0)); },
         "555-0102", 1},
    };
    for (const Case& c : cases) {
        c.pick();
        const auto recipients = screen->recipientView()->recipients();
        ASSERT_FALSE(recipients.empty()) << c.how;
        EXPECT_EQ(recipients.back()->address(), c.address) << c.how;
        EXPECT_EQ(int64_t(recipients.back()->kind()), c.kind) << c.how;
        // A picked card leaves the field again, so the suggestions list both people when their turn comes.
        if (std::string_view(c.how).starts_with("a card")) screen->recipientView()->removeRecipient(recipients.back());
    }
}

// Nothing is scripted for the first search and nothing is reachable, so the list has no one to
// offer. The single row must not be taken for a person, which the selection at the end checks.
TEST_F(InvitationsTest, NoReachableSuggestionShowsOnePlaceholderRowThatSelectsNothing) {
    auto screen = show();
    runUntilIdle();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    const auto path = UXIndexPath::indexPathForRowInSection(0, 0);
    EXPECT_EQ(table.cellForRowAtIndexPath(path)->textLabel()->text(), "No Suggestions");
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, path), 196.0);
    auto header = table.headerViewForSection(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(std::dynamic_pointer_cast<UXLabel>(header->subviews().back())->text(), "Suggested");
    UXTestDriver::selectRow(table, path);
    EXPECT_TRUE(screen->recipientView()->recipients().empty());
}

TEST_F(InvitationsTest, ADestinationReachedByBothServicesIsReportedOnceAndGoesByTheCloud) {
    auto screen = show();
    runUntilIdle();
    reach(kKSNimbrelServiceIdentifier, "bo@example.com");
    reach(kKSChirvaServiceIdentifier, "bo@example.com");
    reach(kKSChirvaServiceIdentifier, "555-0102");
    std::vector<std::string> updates;
    QYAddFriendViewController::ReachabilityMap result;
    screen->_queryAllServicesForDestinationsReachableUpdateHandlerCompletionHandler(
        {"bo@example.com", "555-0102", "nobody@example.com"}, [&](const std::string& service, const std::string& d) { updates.push_back(service + " " + d); },
        [&](const QYAddFriendViewController::ReachabilityMap& byService) { result = byService; });
    runUntilIdle();
    EXPECT_EQ(updates.size(), 2u);
    // Counted rather than compared in sequence, because the updates may come in either order. With
    // the total of two above, this leaves one update for the number.
    EXPECT_EQ(std::count(updates.begin(), updates.end(), std::string(kKSNimbrelServiceIdentifier) + " bo@example.com"), 1);
    EXPECT_EQ(result, (QYAddFriendViewController::ReachabilityMap{{kKSNimbrelServiceIdentifier, {"bo@example.com"}},
                                                                 {kKSChirvaServiceIdentifier, {"555-0102"}}}));
}

TEST_F(InvitationsTest, SendInvitesEveryoneOrNobody) {
    QLXTesting::setPreferredAccountDisplayName("+15550100");
    auto screen = show();
    runUntilIdle();
    for (const char* a : {"bo@example.com", "+15550102"}) screen->_mergeRecipient(recipient(a));
    // Only Bo can be reached at first. If Send went ahead with the reachable part, invitations()
    // would hold his entry; it has to stay empty.
    reach(kKSNimbrelServiceIdentifier, "bo@example.com");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*screen->sendButton()));
    EXPECT_FALSE(screen->sendButton()->isEnabled()) << "disabled while checking";
    runUntilIdle();
    ASSERT_TRUE(alertOverScreen());
    EXPECT_EQ(alertOverScreen()->message(), "This person cannot be invited to share activity.");
    EXPECT_TRUE(invitations().empty());
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    // The refused attempt leaves the screen open with its recipients, so the second tap sends to
    // the same two people once the alert is gone.
    alertOverScreen()->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();

    // Both reachable, one per service: two metrics, one invitation each with the caller id, closed at once.
    reach(kKSChirvaServiceIdentifier, "+15550102");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*screen->sendButton()));
    runUntilIdle();
    EXPECT_EQ(invitations(), (std::vector<std::string>{"+15550102 +15550100 " + std::string(kKSChirvaServiceIdentifier),
                                                       "bo@example.com +15550100 " + std::string(kKSNimbrelServiceIdentifier)}));
    EXPECT_EQ(friendChangeMetrics(), 2u);
    EXPECT_EQ(recorder->dismissals, 1);
}

TEST_F(InvitationsTest, MyOwnAddressWrittenOtherwiseStopsSendAndAnEmptyFieldCloses) {
    auto me = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "Me@Example.com");
    ATAccountStore::defaultStore()->addAccount(me);
    auto screen = show();
    runUntilIdle();
    screen->_mergeRecipient(recipient("me@example.com"));
    reach(kKSNimbrelServiceIdentifier, "me@example.com");
    screen->_doneButtonTapped();
    runUntilIdle();
    ASSERT_TRUE(alertOverScreen()) << "my own address, written otherwise, is still mine";
    EXPECT_EQ(alertOverScreen()->message(), "This person cannot be invited to share activity.");
    EXPECT_TRUE(log().containsLine("Skipping destination because it matches current account on this device: <private>"));
    ATAccountStore::defaultStore()->removeAccount(me);

    // A second screen reports to the same recorder, so a count of 1 at the end also shows that the
    // refused Send before it closed nothing.
    auto empty = show();
    runUntilIdle();
    empty->_doneButtonTapped();
    EXPECT_EQ(recorder->dismissals, 1) << "an empty field closes";
}

TEST_F(InvitationsTest, ABatchReportsItsFirstErrorWithTheUnreachableTextForThatCodeOnly) {
    struct Case {
        KQErrorRef error;
        const char* message;
    };
    // The same failed send with two codes of one domain: code 1 gets the text about the person,
    // code 2 the general one. A check on the domain alone would give both the same text.
    for (const auto& c : {Case{KQError::errorWithDomain(QLXSendErrorDomain, 1), "This person cannot be invited to share activity."},
                          Case{KQError::errorWithDomain(QLXSendErrorDomain, 2), "The invitation could not be sent. Try again later."}}) {
        auto screen = show();
        runUntilIdle();
        screen->_mergeRecipient(recipient("bo@example.com"));
        reach(kKSNimbrelServiceIdentifier, "bo@example.com");
        // Scripted before Send, because the answer is taken when the request goes out.
        // Reachability still succeeds, so the error comes from sending and not from the check
        // before it.
        KSTesting::scriptAnswer("sendInviteRequestToDestination:callerID:serviceIdentifier:completion:", {.outcome = KSTesting::Outcome::Error, .error = c.error});
        screen->_doneButtonTapped();
        // Send closes the screen: as in the app, nothing here holds it while the answer comes.
        screen.reset();
        navigation.reset();
        runUntilIdle();
        // Looked up on the presenter because the screen and its navigation controller are gone by
        // now. It is dismissed below so that the next round can present from the same presenter.
        auto shown = std::dynamic_pointer_cast<UXAlertController>(presenter->presentedViewController());
        ASSERT_TRUE(shown) << c.message;
        EXPECT_EQ(shown->message(), c.message);
        shown->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
}

}  // namespace
