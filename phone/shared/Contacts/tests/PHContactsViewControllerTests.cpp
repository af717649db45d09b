/*
 * Checks the tab's identity and repeated tap, the saved card and the parsing of links. The
 * saved-card test passes state from one controller to the next through the preferences and the
 * seeded contact store, as separate launches would. Ignored links leave the screen unchanged, so
 * they are judged by the log lines they write.
 */
#include <gtest/gtest.h>

#include "phone/shared/Contacts/PHContactsViewController.h"
#include "phone/shared/PHPreferences.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/ui/UXGlyphs.h"

namespace {

class PHContactsViewControllerTest : public PhoneAppTest {
protected:
    // The contact is seeded into the store as well as returned, so that a later fetch by its
    // identifier can find it.
    static PCContactRef seededAnn() {
        auto ann = PCMutableContact::init();
        ann->setGivenName("Ann");
        PCContactStoreTesting::seedContacts({ann});
        return ann;
    }
    // A missing or non-string value reads as an empty result and not as a failure, which lets a
    // test assert that nothing was saved.
    static std::string savedIdentifier() {
        KQValue value = PHPreferencesGetValueInDomain(PHContactsSavedKDUIDKey, PHPhoneAppPreferencesDomain);
        return value.isString() ? value.stringValue() : std::string();
    }
};

TEST_F(PHContactsViewControllerTest, IdentityReTapAndTheSocialNetworkCheckOnce) {
    auto tab = PHContactsViewController::initWithContactStore(PCContactStore::init());
    EXPECT_EQ(tab->tabBarSystemItem(), 5);
    ASSERT_TRUE(tab->tabBarItem());
    EXPECT_EQ(tab->tabBarItem()->image(), UXTabBarSystemItemImage(5)) << "the tab shows the contacts item's person glyph";
    EXPECT_EQ(tab->tabViewType(), 3);
    EXPECT_EQ(tab->badge(), (PHBadge{true, 0}));
    EXPECT_TRUE(tab->allowsCardDeletion && tab->allowsCardEditing && tab->allowsContactBlocking);
    EXPECT_TRUE(tab->allowsLargeTitles());

    auto other = UXViewController::init();
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({other, tab});
    tabs->setSelectedViewController(other);
    EXPECT_TRUE(tab->tabBarControllerShouldSelectViewController(*tabs));
    tabs->setSelectedViewController(tab);
    // Something has to lie above the list, or the check for the pop would pass without any pop
    // having happened.
    tab->pushViewControllerAnimated(UXViewController::init(), false);
    EXPECT_FALSE(tab->tabBarControllerShouldSelectViewController(*tabs)) << "a re-tap answers no";
    runUntilIdle();
    EXPECT_EQ(tab->topViewController(), tab->contactListViewController()) << "and pops to the list";

    // Two appearances stand for leaving the tab and coming back; the second must not start another
    // check.
    tab->viewDidAppear(false);
    tab->viewDidAppear(false);
    EXPECT_EQ(tab->socialNetworkChecks(), 1);
    EXPECT_EQ(tab->lastSocialNetworkCheck(), (std::pair<double, bool>{0.5, true}));
}

TEST_F(PHContactsViewControllerTest, TheLastCardIsSavedAndRestoredOnlyWhenTheSettingIsOn) {
    launch();
    auto ann = seededAnn();
    auto tab = PHContactsViewController::initWithContactStore(PCContactStore::init());
    tab->loadViewIfNeeded();
    // The save is decided in the tab's own should-show callback, which reads the preference each
    // time. That is why the same tab can be used again after the setting is turned on.
    tab->showCardForContactAnimated(ann, false);
    EXPECT_EQ(savedIdentifier(), "") << "without the setting nothing is saved";

    PHPreferencesSetValueInDomain(PHContactsSaveAndLoadStateKey, KQValue(true), PHPhoneAppPreferencesDomain);
    tab->showCardForContactAnimated(ann, false);
    EXPECT_EQ(savedIdentifier(), ann->identifier());
    // The second controller shares only the preferences and the contact store with the first, so a
    // card on top of it must come from the saved identifier.
    auto next = PHContactsViewController::initWithContactStore(PCContactStore::init());
    next->loadViewIfNeeded();
    runUntilIdle();
    auto card = kq::as<PCContactViewController>(next->topViewController());
    ASSERT_TRUE(card) << "restored at the next load";
    EXPECT_EQ(card->contact()->identifier(), ann->identifier());

    // The identifier is still stored at this point, so staying on the list shows that the setting
    // alone blocks the restore.
    PHPreferencesSetValueInDomain(PHContactsSaveAndLoadStateKey, KQValue(false), PHPhoneAppPreferencesDomain);
    auto off = PHContactsViewController::initWithContactStore(PCContactStore::init());
    off->loadViewIfNeeded();
    EXPECT_EQ(off->topViewController(), off->contactListViewController());
}

TEST_F(PHContactsViewControllerTest, SearchResultIdentifiersAreParsedStrictly) {
    struct Case {
        const char* url;
        std::optional<int64_t> identifier;
    };
    // The largest 64-bit value is accepted and the next number up is not. -1 counts as a valid
    // parse here, since it is turned away only later, when the link is opened.
    const Case cases[] = {
        {"callwright-contacts:?identifier=12", 12},
        {"callwright-contacts:?identifier=-1", -1},
        {"callwright-contacts:?identifier=9223372036854775807", INT64_MAX},
        {"callwright-contacts:?identifier=9223372036854775808", std::nullopt},
        {"callwright-contacts:?identifier=12x", std::nullopt},
        {"callwright-contacts:?identifier=+5", std::nullopt},
        {"callwright-contacts:?identifier=", std::nullopt},
        {"callwright-contacts:", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PHContactsViewController::searchResultIdentifierOfURL(*KQURL::URLWithString(c.url)), c.identifier) << c.url;

    launch();
    auto tab = PHContactsViewController::initWithContactStore(PCContactStore::init());
    // The first link parses to -1 and the second overflows to no identifier. Both write the
    // opening line, hence the count of two, and both stop before the person lookup, hence the
    // zero.
    tab->handleURL(*KQURL::URLWithString("callwright-contacts:?identifier=-1"));
    tab->handleURL(*KQURL::URLWithString("callwright-contacts:?identifier=99999999999999999999"));
    EXPECT_EQ(logged("PHContactsViewController opening URL"), 2u);
    EXPECT_EQ(logged("found a person to open for search"), 0u) << "-1 and a malformed number only log";
    EXPECT_EQ(tab->topViewController(), tab->contactListViewController());
}

}  // namespace
