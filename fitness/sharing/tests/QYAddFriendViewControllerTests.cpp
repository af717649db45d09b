// The add-friend screen: what typing, finishing an address, the contact
// picker and search results add, the one-atom-per-person rule, the friend
// limit, the first search and the suggestions, searches replacing each
// other, the listener and Cancel.

#include <gtest/gtest.h>

#include "fitness/sharing/QYAddFriendViewController.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "platform/kits/messages/QLXDaemonController.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Kind = MXComposeRecipientKind;

struct DismissRecorder : QYAddFriendViewControllerDelegate {
    int dismissals = 0;
    void addFriendViewControllerDidDismiss(QYAddFriendViewController&) override { ++dismissals; }
};

class AddFriendTest : public SharingTestEnvironment {
protected:
    // Friends taking all but `allowed` of the places; Bo's address among them.
    void leavePlaces(int64_t allowed) {
        std::vector<KSFriendRef> friends;
        for (int64_t i = 0; i < kKSMaxNumberOfFriends - allowed; ++i)
            friends.push_back(KSFriend::friendWithValues({.displayName = "F", .destinations = {i == 0 ? "bo@example.com" : "f" + std::to_string(i) + "@x.org"}}));
        KSTesting::setFriends(*manager, friends);
    }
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
    static MXComposeRecipientRef recipient(const std::string& address, std::shared_ptr<const PCContact> contact = nullptr, Kind kind = Kind::EmailAddress) {
        return MXComposeRecipient::initWithContactAddressKind(std::move(contact), address, kind);
    }
    static std::vector<std::string> addresses(const QYAddFriendViewController& screen) { return screen.recipientView()->uncommentedAddresses(); }
    static std::shared_ptr<PCContact> contact(const std::string& email, const std::string& phone) {
        auto made = PCMutableContact::initWithIdentifier("c-" + email);
        if (!email.empty()) made->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue(std::nullopt, email)});
        if (!phone.empty()) made->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, PCPhoneNumber{phone})});
        return made;
    }

    std::shared_ptr<UXViewController> presenter = UXViewController::init();
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<DismissRecorder> recorder = std::make_shared<DismissRecorder>();
};

TEST_F(AddFriendTest, TypedTextBecomesARecipientOfItsGuessedKindOnlyWhenItIsANumberOrAnAddress) {
    struct Guess {
        const char* text;
        Kind kind;
    };
    for (const auto& c : {Guess{"ann@example.com", Kind::EmailAddress}, Guess{"mailto:ann", Kind::EmailAddress}, Guess{"tel:5550123", Kind::PhoneNumber},
                          Guess{"Ann", Kind::Text}, Guess{"5550123", Kind::PhoneNumber}})
        EXPECT_EQ(QYAddFriendViewController::_guessedKindForString(c.text), c.kind) << c.text;

    leavePlaces(5);
    auto screen = show();
    auto& field = *screen->recipientView();
    field._typeText("(555) 555-0123");
    field._finishEnteringAddress();
    field._typeText("cy@example.com");
    field._finishEnteringAddress();
    field._typeText("hello there");
    field._finishEnteringAddress();
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"5555550123", "cy@example.com"}));
    EXPECT_EQ(field.recipients()[0]->kind(), Kind::PhoneNumber);
    EXPECT_EQ(field.text(), "hello there") << "neither a number nor an address stays as text";
}

TEST_F(AddFriendTest, OneAtomPerPersonExceptForPickedSearchResults) {
    leavePlaces(5);
    auto screen = show();
    auto& field = *screen->recipientView();
    field._typeText("555-0123");
    field._finishEnteringAddress();
    field._typeText("555-0123");
    field._finishEnteringAddress();
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"5550123"})) << "the same address twice adds nothing";

    // The picked e-mail of the person whose number was typed replaces the typed atom.
    auto ann = contact("ann@example.com", "+1 555 0123");
    screen->contactPickerDidSelectContactProperty(*screen->peoplePicker(), ann,
                                                  {.contactIdentifier = ann->identifier(), .key = PCContactEmailAddressesKey, .value = "ann@example.com"});
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"ann@example.com"}));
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
    EXPECT_TRUE(screen->showsSuggestions());

    // The picker offers only contacts with an address or a number, one value at a time.
    const auto& picker = *screen->peoplePicker();
    EXPECT_FALSE(picker.selectsWholeContact);
    EXPECT_FALSE(picker.isContactEnabled(*contact("", "")));
    EXPECT_TRUE(picker.isContactEnabled(*contact("", "555")));
}

TEST_F(AddFriendTest, ARecipientOverTheLimitIsTakenOutAgainAndTheLimitAlertShows) {
    leavePlaces(2);
    auto screen = show();
    for (const char* a : {"a@x.org", "b@x.org", "c@x.org"}) screen->_mergeRecipient(recipient(a));
    runUntilIdle();
    EXPECT_EQ(addresses(*screen), (std::vector<std::string>{"a@x.org", "b@x.org"}));
    auto alert = std::dynamic_pointer_cast<UXAlertController>(navigation->presentedViewController());
    ASSERT_TRUE(alert) << "presented by the screen's navigation controller";
    EXPECT_EQ(alert->actions().size(), 1u);
}

TEST_F(AddFriendTest, TheFirstSearchBuildsTheSuggestionsAndLaterSearchesReplaceEachOther) {
    leavePlaces(5);
    auto me = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierIdentityServices, "me@example.com");
    ATAccountStore::defaultStore()->addAccount(me);
    QLXTesting::setPreferredAccountDisplayName("+15550100");
    MXComposeTesting::setHoldsSearches(true);
    std::vector<MXComposeRecipientRef> many;
    for (int i = 0; i < 30; ++i) many.push_back(recipient("p" + std::to_string(i) + "@x.org"));
    MXComposeTesting::scriptResults("*", {std::vector<MXComposeRecipientRef>(many.begin(), many.begin() + 10),
                                          std::vector<MXComposeRecipientRef>(many.begin() + 10, many.end())});
    auto screen = show();
    ASSERT_EQ(MXComposeTesting::searches().size(), 1u);
    auto first = MXComposeTesting::searches()[0];
    EXPECT_EQ(first.text, "*");
    for (const char* left : {"me@example.com", "+15550100", "bo@example.com"})
        EXPECT_NE(std::find(first.addressesAlreadyChosen.begin(), first.addressesAlreadyChosen.end(), left), first.addressesAlreadyChosen.end()) << left;

    // Typing while the first search runs starts nothing and keeps what it collected.
    screen->recipientView()->_typeText("p");
    EXPECT_EQ(MXComposeTesting::searches().size(), 1u);
    MXComposeTesting::deliver(first.taskID);
    runUntilIdle();
    EXPECT_TRUE(screen->finishedPopulatingSuggestions());
    EXPECT_EQ(screen->suggestedContacts().size(), QYAddFriendViewController::kSuggestionLimit);
    EXPECT_EQ(screen->searchManager()->searchTypes(), 19);
    EXPECT_TRUE(screen->showsSuggestions());

    // Later searches leave friends' addresses in; a cancelled one's late results are dropped.
    MXComposeTesting::setDeliversAfterCancel(true);
    MXComposeTesting::scriptResults("an", {{recipient("late@x.org")}});
    MXComposeTesting::scriptResults("ann", {{recipient("ann@x.org")}});
    screen->recipientView()->_typeText("an");
    screen->recipientView()->_typeText("ann");
    EXPECT_FALSE(screen->showsSuggestions());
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

    screen->recipientView()->_typeText("");
    EXPECT_TRUE(screen->showsSuggestions());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), int64_t(QYAddFriendViewController::kSuggestionLimit));
    // The device's store outlives the test.
    ATAccountStore::defaultStore()->removeAccount(me);
}

TEST_F(AddFriendTest, TheListenerLivesWithTheScreenAndCancelClosesAndTellsTheDelegate) {
    auto listening = [] {
        auto all = QLXDaemonController::sharedInstance().listeners();
        return std::count_if(all.begin(), all.end(), [](const auto& entry) {
            return entry.first == kQYAddFriendListenerID && entry.second == kQLXListenerCapabilityAccounts;
        });
    };
    {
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

}  // namespace
