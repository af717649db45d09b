/*
 * Drives the pane inside a navigation controller: seeded contacts and list entries go in, then
 * taps, swipes and selections, and the tests read rows, footer, edit state and the controller
 * stack. The phone's contacts and the entries of the walkie-talkie list are set separately, and
 * their combination decides footer and edit button. A contact is seeded before the entry that
 * names it, because the entry refers to it by the identifier seed returns.
 */
#include <gtest/gtest.h>

#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "settings-panes/cuplink.settings/XUSettingsViewController.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

class XUSettingsViewControllerTest : public PaneTest {
protected:
    // Points the main bundle at the pane's own bundle, since the tests compare texts that the pane
    // looks up by key.
    void SetUp() override {
        PaneTest::SetUp();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_CUPLINK_PANE_BUNDLE));
    }
    std::string seed(const std::string& given, const std::string& family) {
        auto contact = PCMutableContact::init();
        contact->setGivenName(given);
        contact->setFamilyName(family);
        PCContactStoreTesting::seedContacts({contact});
        return contact->identifier();
    }
    // Calls the view methods by hand in their usual order. The last one rebuilds the rows, so what
    // was seeded before show is in the list.
    void show() {
        pane = XUSettingsViewController::init();
        navigation = UXNavigationController::initWithRootViewController(pane);
        pane->loadViewIfNeeded();
        pane->viewDidLoad();
        pane->viewWillAppear(false);
    }
    std::optional<std::string> whitelistFooter() {
        KQValue footer = pane->whitelistGroupSpecifier()->propertyForKey(XTFooterTextGroupKey);
        return footer.isString() ? std::optional<std::string>(footer.stringValue()) : std::nullopt;
    }
    const std::shared_ptr<UXBarButtonItem>& editButton() { return pane->navigationItem()->rightBarButtonItem(); }
    // The flag is raised after the push, so the group row itself is left out and the rows below it
    // are collected.
    std::vector<std::string> contactNames() {
        std::vector<std::string> out;
        bool after = false;
        for (const auto& row : pane->specifiers()) {
            if (after) out.push_back(row->name());
            after = after || row == pane->whitelistGroupSpecifier();
        }
        return out;
    }
    std::shared_ptr<XUSettingsViewController> pane;
};

TEST_F(XUSettingsViewControllerTest, AnEmptyListExplainsItselfByWhetherThePhoneHasContacts) {
    show();
    EXPECT_EQ(pane->localizedPaneTitle(), "Walkie-Talkie");
    EXPECT_FALSE(has(*pane, XKTMirrorOptionID));
    EXPECT_TRUE(has(*pane, XKTAlertsGroupID));  // always custom: the alert rows show
    EXPECT_EQ(whitelistFooter(), "Add contacts on the phone to invite them.");
    EXPECT_FALSE(editButton());
    seed("Ada", "Byron");
    // The seeded contact is on the phone but not in the list, so the list stays empty: the footer
    // text changes and the edit button stays away.
    pane->reloadSpecifiers();
    EXPECT_EQ(whitelistFooter(), "Invite friends from the watch app.");
    EXPECT_FALSE(editButton());
}

TEST_F(XUSettingsViewControllerTest, RemovingTheLastContactLeavesEditModeAndSetsTheFooter) {
    std::string ada = seed("Ada", "Byron");
    // One entry points to a phone contact, the other has a bare number, which serves as its row's
    // name.
    XUSContactsTesting::setEntries(KQArray{KQDictionary{{"identifier", ada}}, KQDictionary{{"handle", "+15550100"}}});
    show();
    EXPECT_EQ(contactNames(), (std::vector<std::string>{"Ada Byron", "+15550100"}));
    EXPECT_EQ(whitelistFooter(), std::nullopt);
    ASSERT_TRUE(editButton());
    EXPECT_EQ(editButton()->title(), "Edit");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*editButton()));
    EXPECT_TRUE(pane->isEditing());
    EXPECT_TRUE(pane->table()->isEditing());
    EXPECT_TRUE(pane->navigationItem()->hidesBackButton());
    EXPECT_EQ(editButton()->title(), "Done");
    EXPECT_EQ(editButton()->style(), UXBarButtonItemStyle::Done);

    auto path = *pane->indexPathForSpecifier(pane->specifierForID(ada));
    EXPECT_EQ(pane->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*pane->table(), path), "Remove");
    // Two rows become one here, so editing goes on; the second swipe empties the list and ends it.
    ASSERT_TRUE(UXTestDriver::swipeDelete(*pane->table(), path));
    EXPECT_TRUE(pane->isEditing());  // one left
    EXPECT_EQ(contactNames(), (std::vector<std::string>{"+15550100"}));
    auto last = pane->specifiers().back();
    ASSERT_TRUE(UXTestDriver::swipeDelete(*pane->table(), *pane->indexPathForSpecifier(last)));
    EXPECT_FALSE(pane->isEditing());
    EXPECT_FALSE(pane->table()->isEditing());
    EXPECT_FALSE(pane->navigationItem()->hidesBackButton());
    EXPECT_FALSE(editButton());
    // The contact was taken from the list, not from the phone, so this is the text for a phone
    // that has contacts.
    EXPECT_EQ(whitelistFooter(), "Invite friends from the watch app.");
    EXPECT_TRUE(XUSContacts::init()->entries().empty());

    // A change of the list from elsewhere that empties it ends edit mode too.
    XUSContactsTesting::setEntries(KQArray{KQDictionary{{"identifier", ada}}});
    // Lets the change reach the pane, since the edit button taken away above has to be back before
    // the tap.
    runUntilIdle();
    UXTestDriver::tapBarButton(*editButton());
    XUSContactsTesting::setEntries(KQArray{});
    runUntilIdle();
    EXPECT_FALSE(pane->isEditing());
}

TEST_F(XUSettingsViewControllerTest, WhileEditingAContactRowDoesNothingAndOtherRowsEndEditing) {
    std::string ada = seed("Ada", "Byron");
    XUSContactsTesting::setEntries(KQArray{KQDictionary{{"identifier", ada}}});
    show();
    UXTestDriver::tapBarButton(*editButton());
    // The selection is refused, so neither a card nor the end of editing follows.
    EXPECT_FALSE(select(*pane, pane->specifierForID(ada)));
    EXPECT_TRUE(pane->isEditing());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(pane->tableViewCanEditRowAtIndexPath(*pane->table(), *pane->indexPathForSpecifier(pane->specifierForID("CUPLINK_AVAILABLE"))));
    // A row from the row file is no contact: the tap goes through and ends editing on the way.
    EXPECT_TRUE(select(*pane, pane->specifierForID("CUPLINK_AVAILABLE")));
    EXPECT_FALSE(pane->isEditing());
    EXPECT_EQ(editButton()->title(), "Edit");
    // Outside edit mode a contact row opens its card.
    EXPECT_TRUE(select(*pane, pane->specifierForID(ada)));
    runUntilIdle();
    EXPECT_TRUE(kq::as<PCContactViewController>(navigation->topViewController()));
}

TEST_F(XUSettingsViewControllerTest, SettingsModeOneHasNoOwnRowsAndNoEditButton) {
    std::string ada = seed("Ada", "Byron");
    XUSContactsTesting::setEntries(KQArray{KQDictionary{{"identifier", ada}}});
    show();
    // The button is there before the mode changes, so its absence below is due to the mode and not
    // to an empty list.
    ASSERT_TRUE(editButton());
    pane->setSettingsMode(1);
    pane->viewWillAppear(false);
    EXPECT_FALSE(pane->applicationGroupSpecifiers());
    EXPECT_FALSE(has(*pane, "CUPLINK_AVAILABLE"));
    EXPECT_FALSE(editButton());
}

TEST_F(XUSettingsViewControllerTest, KnownContactsOpenReadOnlyCardsAndUnknownOnesTheUnknownCard) {
    std::string ada = seed("Ada", "Byron");
    XUSContactsTesting::setEntries(KQArray{KQDictionary{{"handle", "+15550100"}}, KQDictionary{{"identifier", ada}}});
    show();
    struct Case {
        std::string row;
        bool unknown;
    };
    for (const auto& c : {Case{ada, false}, Case{pane->specifiers().back()->identifier(), true}}) {
        auto row = c.unknown ? pane->specifiers().back() : pane->specifierForID(c.row);
        // The unknown contact is taken from the first row under the group, as its entry was stored
        // ahead of the known one, which is found by identifier.
        pane->_displayContactForSpecifier(c.unknown ? pane->specifierAtIndex(pane->indexOfSpecifier(pane->whitelistGroupSpecifier()) + 1)
                                                    : row);
        runUntilIdle();
        auto card = kq::as<PCContactViewController>(navigation->topViewController());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->isUnknownContact(), c.unknown);
        EXPECT_EQ(card->allowsEditing(), c.unknown);  // a known contact's card is read-only
        EXPECT_TRUE(card->contactStore());
        EXPECT_TRUE(card->view()->tintColor()->isEqual(*XKTZizaziTintColor()));
        // Pops the card, so that the top controller in the next round is the new one.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
    // No card made: nothing is shown.
    PCContactViewControllerTesting::refuseNextCard();
    pane->_displayContactForSpecifier(pane->specifierForID(ada));
    runUntilIdle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(XUSettingsViewControllerTest, AContactWithoutTheCardsKeysIsFetchedAndAFailedFetchIsLogged) {
    std::string ada = seed("Ada", "Byron");
    show();
    // Fetched with the given name alone, so the card's required keys are missing and the pane has
    // to fetch again. The list has no entry here; the row below is made by hand to carry this
    // partial contact.
    auto partial = std::const_pointer_cast<PCContact>(PCContactStore::init()->unifiedContactWithIdentifierKeysToFetchError(
        ada, {PCContactGivenNameKey}, nullptr));
    ASSERT_TRUE(partial);
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Ada", pane, {}, {}, nullptr, XTCellType::LinkList, nullptr);
    row->setUserInfo(KQValue(std::shared_ptr<KQObject>(partial)));
    pane->_displayContactForSpecifier(row);
    runUntilIdle();
    auto card = kq::as<PCContactViewController>(navigation->topViewController());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->contact()->areKeysAvailable(PCContactViewController::descriptorForRequiredKeys()));
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    // The first call did not change the row, which still holds the partial contact; that is why
    // the second call fetches again and meets the failure.
    PCContactStoreTesting::failNextFetch(KQError::errorWithDomain("Test", 5));
    pane->_displayContactForSpecifier(row);
    runUntilIdle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(log().contains("Failed to generate unified contact: "));
}

}  // namespace
