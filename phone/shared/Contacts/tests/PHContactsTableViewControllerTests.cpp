/*
 * Builds a participants list with more contacts than handles and checks its row titles, its
 * out-of-range lookups and the card that each kind of tap opens. The fixture installs string
 * tables and makes their bundle the main one before the test body runs, because the expected
 * titles include localized text.
 */
#include <gtest/gtest.h>

#include "phone/shared/Contacts/PHContactsTableViewController.h"
#include "phone/shared/PhoneViewController.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"

namespace {

class PHContactsTableViewControllerTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Applications/Callwright.app"));
    }
};

TEST_F(PHContactsTableViewControllerTest, TitlesFallBackToTheHandleThenUnknownAndATapOpensTheCardWithTheHandle) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setFamilyName("Lee");
    auto nameless = PCMutableContact::init();
    // Row 0 has a name and a handle, row 1 only a handle and row 2 neither, so the three rows
    // cover each step of the title's fallback.
    std::vector<PCContactRef> contacts{ann, nameless, PCMutableContact::init()};
    std::vector<QYHandle> handles{{WXHandleType::PhoneNumber, "5550001"}, {WXHandleType::PhoneNumber, "5550002"}};
    auto list = PHContactsTableViewController::initWithContactArrayContactHandles(contacts, handles);
    // The taps below push their card onto this navigation controller, and the test reads the card
    // back from its top.
    auto nav = PhoneNavigationController::initWithRootViewController(list);
    list->loadViewIfNeeded();
    runUntilIdle();
    auto table = list->tableView();
    ASSERT_EQ(list->tableViewNumberOfRowsInSection(*table, 0), 3);
    std::vector<std::string> titles;
    for (int64_t row = 0; row < 3; ++row) {
        auto cell = kq::as<PHContactsTableViewCell>(list->tableViewCellForRowAtIndexPath(*table, {0, row}));
        ASSERT_TRUE(cell);
        titles.push_back(cell->titleLabel()->text().value_or(""));
        EXPECT_EQ(cell->avatarViewController()->contacts().front(), contacts[row]);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Ann Lee", "5550002", "Unknown Caller"}));
    EXPECT_FALSE(list->handleAtIndex(2)) << "more contacts than handles";
    // A negative index must give null and not read before the start of the list.
    EXPECT_FALSE(list->contactAtIndex(-1));

    list->tableViewDidSelectRowAtIndexPath(*table, {0, 1});
    auto card = kq::as<PHContactViewController>(nav->topViewController());
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->handle());
    EXPECT_EQ(card->handle()->value, "5550002");
    // Only this bit is checked, so the card may carry other actions as well.
    EXPECT_EQ(card->actions() & 128, 128u);
    EXPECT_TRUE(card->allowsEditing());
    // With the first card popped, the card found on top next can only come from the accessory tap.
    nav->popViewControllerAnimated(false);
    list->tableViewAccessoryButtonTappedForRowWithIndexPath(*table, {0, 2});
    card = kq::as<PHContactViewController>(nav->topViewController());
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->handle()) << "an extra contact's card has no handle";

    // Creation through the class registry passes no lists, and the result must still be a working,
    // empty controller.
    auto byName = kq::as<PHContactsTableViewController>(KQClass::named("PHContactsTableViewController")->create());
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->contactArray().empty());
}

}  // namespace
