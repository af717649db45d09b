/*
 * Checks how accounts of different kinds are judged to belong to one identity, and how each
 * service's account is found in a store. Identity is compared through up to three values, read
 * from a different place for each kind of account. Lookups for messaging and video calling go
 * through the service account lists and then match an identifier in the store, while cloud and
 * media accounts are found in the store directly. The last test writes seed files to disk first
 * and then creates stores, which load them. Service lists, profile IDs and seed files outlive a
 * store, so the tests clear them.
 */
#include <gtest/gtest.h>

#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "platform/kits/accountkit/OAAccountIdentity.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"
#include "platform/stores/accounts/QAUISignInController.h"
#include "platform/stores/media/SVAccountIdentityTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

#include <filesystem>

namespace {

using S = ZEBOptionalString;

// The store is new for each test, but the service lists are shared outside it and have to be
// emptied here, or a later lookup would start from identifiers left by an earlier test.
class ZEBOrvaneIDUtilitiesTests : public KQTestEnvironment {
protected:
    void TearDown() override {
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
        QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {});
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<ATAccount> add(const char* type, const std::string& username) {
        auto a = ATAccount::initWithTypeIdentifier(type, username);
        store->addAccount(a);
        return a;
    }
    std::shared_ptr<ATAccountStore> store = ATAccountStore::init();
};

// Values are tried in the order alternate PRID, PRID, user name. The first pair that both sides
// have decides alone, even when a later pair says otherwise; a pair that one side lacks is passed
// over. With nothing to compare the answer is false, so two unknown identities never count as the
// same.
TEST_F(ZEBOrvaneIDUtilitiesTests, TheSameIdentityRuleTakesTheFirstPairPresentOnBothSides) {
    struct Case {
        const char* what;
        S user1, user2, prid1, prid2, alt1, alt2;
        bool same;
    };
    const S none;
    // Two rows traced: alternates A1 and A2 are both present and differ, so the answer is false
    // although PRIDs and names are equal. With A1 against none, the alternates are passed over and
    // PRIDs 7 and 7 give true.
    const Case cases[] = {
        {"equal alternates decide over names", S("a@x"), S("b@x"), none, none, S("A1"), S("A1"), true},
        {"different alternates decide over equal PRIDs", S("a@x"), S("a@x"), S("1"), S("1"), S("A1"), S("A2"), false},
        {"one-sided alternate moves on to PRIDs", none, none, S("7"), S("7"), S("A1"), none, true},
        {"empty alternate moves on to PRIDs", none, none, S("7"), S("8"), S("A1"), S(""), false},
        {"PRIDs decide over names", S("a@x"), S("b@x"), S("7"), S("7"), none, none, true},
        {"names are compared exactly", S("User@x"), S("user@x"), none, none, none, none, false},
        {"equal names", S("user@x"), S("user@x"), S(""), S("9"), none, none, true},
        {"only empty strings", S(""), S(""), S(""), S(""), S(""), S(""), false},
        {"nothing", none, none, none, none, none, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The argument order is name, PRID, alternate, which is the reverse of the order in which
        // the pairs take precedence.
        EXPECT_EQ(ZEBOrvaneIDUtilities::checkIfSameOrvaneIDForUsername1Username2PRID1PRID2AltPRID1AltPRID2(
                      c.user1, c.user2, c.prid1, c.prid2, c.alt1, c.alt2),
                  c.same);
    }
}

// The names are deliberately different across the main accounts, so a match between them can only
// come from a PRID or an alternate.
TEST_F(ZEBOrvaneIDUtilitiesTests, EachKindAnswersItsIdentityAndAccountsOfDifferentKindsCompare) {
    auto cloud = add(ATAccountTypeIdentifierOrvaneAccount, "login@x");
    cloud->setOa_orvaneId("id@x");
    cloud->setOa_personID("42");
    cloud->setOa_altPRID("ALT");
    auto messaging = add(ATAccountTypeIdentifierIdentityServices, "other@x");
    setProfileIDForATAccount(*messaging, "42");
    auto media = add(ATAccountTypeIdentifierHarvelStore, "store@x");
    SVAccountIdentityTesting::setPRIDsForAccount(*media, SVAccountPRIDs{42, "ALT"});
    auto kelm = add(ATAccountTypeIdentifierKELM, "kelm@x");
    // KELM gets 43 and no alternate. Against the cloud account that passes over "ALT" and compares
    // 42 with 43, which is what makes the later check false.
    OASetPRIDsForAccount(*kelm, OAAccountPRIDs{43, std::nullopt});
    // Has the cloud account's ID as its name, yet its type is not a known kind, so the name is not
    // used as an identity and the two do not match.
    auto other = add("com.kq.account.other", "id@x");

    EXPECT_EQ(ZEBOrvaneIDUtilities::usernameForAccount(cloud), S("id@x"));
    // With the ID gone, the cloud account's answer falls back to the name it was created with.
    cloud->setOa_orvaneId(std::nullopt);
    EXPECT_EQ(ZEBOrvaneIDUtilities::usernameForAccount(cloud), S("login@x"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(messaging), S("42"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::altPRIDForAccount(messaging), S());
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(media), S("42"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::altPRIDForAccount(media), S("ALT"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(kelm), S("43"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::usernameForAccount(other), S());

    // The cloud has alternate "ALT" and messaging has none, so the decision moves to the PRIDs, 42
    // on both sides. The names login@x and other@x are never reached.
    EXPECT_TRUE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(cloud, messaging));  // PRIDs
    EXPECT_TRUE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(cloud, media));      // alternates
    EXPECT_FALSE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(cloud, kelm));
    EXPECT_FALSE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(cloud, other));
    // Two null accounts are not the same identity, in keeping with the rule that nothing to
    // compare means false.
    EXPECT_FALSE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(nullptr, nullptr));
    // The sign-in sheet stores a messaging sign-in under a type of its own, which is a messaging account too:
    // the messaging lookup answers it, and its identity is the calling services' profile.
    auto sheet = add(ATAccountTypeIdentifierMessagingAccount, "sheet@x");
    setProfileIDForATAccount(*sheet, "42");
    EXPECT_EQ(ZEBOrvaneIDUtilities::usernameForAccount(sheet), S("sheet@x"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(sheet), S("42"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::altPRIDForAccount(sheet), S());
    EXPECT_TRUE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(sheet, cloud));
    // Profile IDs are not cleared by TearDown(), so the test takes back the two it set.
    setProfileIDForATAccount(*messaging, std::nullopt);
    setProfileIDForATAccount(*sheet, std::nullopt);
}

// The cloud and media accounts are found by being in the store. A messaging account also needs an
// entry in its service's list, so adding it to the store is not enough.
TEST_F(ZEBOrvaneIDUtilitiesTests, LookupsFindEachServicesAccount) {
    EXPECT_EQ(ZEBNimbrelAuthController::NimbrelAccountInAccountStore(*store), nullptr);
    auto cloud = add(ATAccountTypeIdentifierOrvaneAccount, "a@x");
    auto media = add(ATAccountTypeIdentifierHarvelStore, "a@x");
    EXPECT_EQ(ZEBNimbrelAuthController::NimbrelAccountInAccountStore(*store), cloud);
    EXPECT_EQ(ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(*store), media);

    auto chirva = add(ATAccountTypeIdentifierIdentityServices, "a@x");
    auto second = add(ATAccountTypeIdentifierIdentityServices, "b@x");
    // Only type 1 counts, and the first of them wins.
    QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {QLXServiceAccount::init(0, second->identifier())});
    EXPECT_EQ(ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(*store), nullptr);
    // The type 0 entry comes first and is passed over; of the two type 1 entries, chirva precedes
    // second and wins. The order of this list is what the check depends on.
    QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {QLXServiceAccount::init(0, second->identifier()),
                                                               QLXServiceAccount::init(1, chirva->identifier()),
                                                               QLXServiceAccount::init(1, second->identifier())});
    EXPECT_EQ(ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(*store), chirva);
    // Each service has its own list, so entries for messaging do not make a video calling account
    // appear.
    EXPECT_EQ(ZEBChirvaOcutelAuthController::ocutelAccountInAccountStore(*store), nullptr);
    QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {QLXServiceAccount::init(1, second->identifier())});
    EXPECT_EQ(ZEBChirvaOcutelAuthController::ocutelAccountInAccountStore(*store), second);
    EXPECT_EQ(ZEBChirvaOcutelAuthController::acAccountInAccountStoreForQLXServiceName(nullptr, QLXServiceNameChirva), nullptr);
    EXPECT_EQ(ZEBChirvaOcutelAuthController::acAccountInAccountStoreForQLXServiceName(store.get(), ""), nullptr);
    // A service account whose store account is gone gives none.
    store->removeAccount(chirva);
    // The list still holds a type 1 entry for second, whose account is in the store. The result is
    // null all the same, because the lookup settles on the first type 1 entry and does not go on
    // to the next when its account is missing.
    EXPECT_EQ(ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(*store), nullptr);
}

}  // namespace

namespace {

// The seed files must be written before the stores are created. The fixture's own store was made
// earlier, when the test object was constructed, so this test makes two new ones.
TEST_F(ZEBOrvaneIDUtilitiesTests, EveryNewStoreSeesThePhonesAccountsWithoutPasswords) {
    const std::string path = KQRoot::resolve(ATAccountStoreSeedPath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Four entries yield three accounts, since the one without an identifier is dropped. The
    // "services" array is what puts the messaging account into the service list without any call
    // from the test.
    KQArray seed{
        KQDictionary{{"identifier", "cloud-1"}, {"type", ATAccountTypeIdentifierOrvaneAccount}, {"username", "a@x"},
                     {"personID", "42"}, {"password", "never-read"}},
        KQDictionary{{"identifier", "msg-1"}, {"type", ATAccountTypeIdentifierIdentityServices}, {"username", "a@x"},
                     {"profileID", "42"}, {"services", KQArray{QLXServiceNameChirva}}},
        KQDictionary{{"identifier", "store-1"}, {"type", ATAccountTypeIdentifierHarvelStore}, {"username", "s@x"}},
        KQDictionary{{"type", ATAccountTypeIdentifierOrvaneAccount}},  // no identifier: skipped
    };
    ASSERT_TRUE(KQPlist::write(seed, path, KQPlistFormat::XML));
    // The store account's identity is the media store's, not the account file's.
    const std::string storePath = KQRoot::resolve(SVAccountIdentitySeedPath);
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
    // This file is keyed by account identifier and holds PRIDs as numbers, which the lookup
    // answers as strings: 42 becomes "42".
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"store-1", KQDictionary{{"PRID", 42}, {"altPRID", "ALT"}}},
                                            {"store-2", KQDictionary{{"PRID", 0}}}},
                               storePath, KQPlistFormat::XML));
    auto first = ATAccountStore::init(), second = ATAccountStore::init();
    ASSERT_EQ(first->accounts().size(), 3u);
    // The cloud account is taken from one store and the messaging account from the other, which
    // shows that both stores loaded the file and that identities compare across them.
    auto cloud = ZEBNimbrelAuthController::NimbrelAccountInAccountStore(*second);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->identifier(), "cloud-1");
    // The seed entry does carry a password, so an empty credential shows that the value was left
    // behind on loading.
    EXPECT_FALSE(cloud->credential().has_value());
    auto chirva = ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(*first);
    ASSERT_NE(chirva, nullptr);
    EXPECT_TRUE(ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(cloud, chirva));
    EXPECT_EQ(QLXServiceAccountsForServiceName(QLXServiceNameChirva).size(), 1u);  // listed once for both stores
    auto media = ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(*second);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(media), S("42"));
    EXPECT_EQ(ZEBOrvaneIDUtilities::altPRIDForAccount(media), S("ALT"));
    // What the store learns later stands over the file.
    SVAccountIdentityTesting::setPRIDsForAccount(*media, SVAccountPRIDs{7, std::nullopt});
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(media), S("7"));
    // The later record replaces the file's entry as a whole. Its missing alternate is answered as
    // none, and "ALT" from the file does not fill the gap.
    EXPECT_EQ(ZEBOrvaneIDUtilities::altPRIDForAccount(media), S());
    // A zero PRID is none.
    auto unknown = ATAccount::initWithIdentifier("store-2", ATAccountTypeIdentifierHarvelStore, "t@x");
    // This account was never added to a store: its identifier alone leads to the "store-2" entry.
    EXPECT_EQ(ZEBOrvaneIDUtilities::PRIDForAccount(unknown), S());
    // Any store created while these files exist would load their accounts, so they are removed
    // before other tests run.
    std::filesystem::remove(path);
    std::filesystem::remove(storePath);
}

}  // namespace
