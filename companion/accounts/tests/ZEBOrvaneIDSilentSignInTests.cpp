/*
 * Exercises the silent sign-in controller against a simulated watch. The fixture fills an account
 * store, run() builds a controller over that store and a device with chosen capabilities, and a
 * recording delegate keeps what it reports. Reports arrive in two waves: some while
 * startSigninIn() is still running, the rest once runUntilIdle() has let the watch answer. Tests
 * therefore compare the list before and after the loop runs. The watch's answers, the passcode
 * state and the service account lists live outside the fixture object, so they are set up before
 * and cleared after a test.
 */
#include <gtest/gtest.h>

#include <map>

#include "companion/accounts/ZEBOrvaneIDSilentSignInController.h"
#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/stores/media/SVAccountIdentityTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Reports = std::vector<std::pair<uint64_t, bool>>;

// Keeps reports in arrival order, because the tests compare the whole list and so check order and
// repeats as well as values. Type numbers used here are 0 for cloud, 1 for messaging, 2 for video
// calling and 3 for the media store.
class Recorder : public KQObject, public ZEBOrvaneIDSilentSignInControllerDelegate {
public:
    void orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(int64_t type, bool success) override {
        reports.emplace_back(static_cast<uint64_t>(type), success);
    }
    Reports reports;
};

class ZEBOrvaneIDSilentSignInTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        prepare();
    }
    // Kept apart from SetUp() so that a test looping over cases can start each one with no
    // recorded saves and a fresh responder. The reset comes first, since the responder is
    // installed into the state it clears.
    void prepare() {
        ATPairedDeviceAccountsTesting::reset();
        KQDeviceTesting::setPasscodeSet(true);
        // The watch answers by account type; success unless told.
        ATPairedDeviceAccountsTesting::setResponder([this](const ATAccount& a, const KQDictionary&) -> KQErrorRef {
            auto it = watchErrors.find(a.accountTypeIdentifier());
            // A type that is missing from watchErrors and a type mapped to a null error both count
            // as success, so a table of cases can store nullptr for its success row.
            return it == watchErrors.end() ? nullptr : it->second;
        });
    }
    // The controller is released first, while the state it works with is still in place. The two
    // service lists are emptied because they are not part of the store and would otherwise offer
    // this test's accounts to the next one.
    void TearDown() override {
        silent.reset();
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
        QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {});
        ATPairedDeviceAccountsTesting::reset();
        KQTestEnvironment::TearDown();
    }
    // An account of that identity (its PRID), with a KELM account to sign it in silently.
    std::shared_ptr<ATAccount> add(const char* type, const std::string& prid, bool withKELM = true) {
        // The user name is derived from the PRID, so "1" gives "user1@x". Accounts added with one
        // PRID therefore agree in name as well, and accounts with different PRIDs differ in both.
        auto a = ATAccount::initWithTypeIdentifier(type, "user" + prid + "@x");
        if (type == std::string(ATAccountTypeIdentifierOrvaneAccount)) a->setOa_personID(prid);
        // Each kind keeps its PRID somewhere else: the cloud account on itself, the store account
        // in the media store's identity record as a number, the messaging account in its profile
        // ID. std::stoull throws if the PRID does not start with digits.
        if (type == std::string(ATAccountTypeIdentifierHarvelStore))
            SVAccountIdentityTesting::setPRIDsForAccount(*a, SVAccountPRIDs{std::stoull(prid), std::nullopt});
        store->addAccount(a);
        if (type == std::string(ATAccountTypeIdentifierIdentityServices)) {
            setProfileIDForATAccount(*a, prid);
            QLXAddSignedInServiceAccount(QLXServiceNameChirva, *a);
        }
        // One KELM account serves a whole identity, so adding cloud, messaging and store accounts
        // for "1" creates a single KELM account with a password. The map remembers which
        // identities already have one.
        if (withKELM && !kelmFor.count(prid)) {
            auto kelm = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierKELM, "user" + prid + "@x");
            kelm->_oa_setRawPassword("k");
            store->addAccount(kelm);
            kelmFor[prid] = kelm;
        }
        return a;
    }
    // Returns without running the loop, so a caller can look at the immediate reports first. The
    // controller is held in a member to outlive this call, and a second run() replaces it.
    void run(std::vector<const char*> capabilities = {}) {
        KQArray caps;
        for (const char* c : capabilities) caps.add(c);
        silent = ZEBOrvaneIDSilentSignInController::initWithDelegateDeviceStore(
            recorder, VXDevice::initWithProperties({{VXDevicePropertyCapabilities, caps}}), store);
        silent->startSigninIn();
    }
    std::shared_ptr<ATAccountStore> store = ATAccountStore::init();
    std::map<std::string, std::shared_ptr<ATAccount>> kelmFor;
    std::map<std::string, KQErrorRef> watchErrors;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ZEBOrvaneIDSilentSignInController> silent;
};

// Both classes are looked up by name and used through an interface, so a renamed class or a
// dropped interface shows up here as a null pointer.
TEST_F(ZEBOrvaneIDSilentSignInTests, TheSetupEngineFindsTheSignInAndTheStoreSaveByName) {
    const KQClass* signIn = KQClass::named(ZEBOrvaneIDSilentSignInControllerClassName);
    ASSERT_NE(signIn, nullptr);
    EXPECT_NE(dynamic_cast<ZEBOrvaneIDSilentSignInStarting*>(signIn->create().get()), nullptr);
    const KQClass* save = KQClass::named(ZEBHarvelStoreAuthControllerClassName);
    ASSERT_NE(save, nullptr);
    // saver has to stay in scope, because saving is a plain pointer into the object it owns.
    auto saver = save->create();
    auto* saving = dynamic_cast<ZEBHarvelStoreAuthSaving*>(saver.get());
    ASSERT_NE(saving, nullptr);
    auto media = add(ATAccountTypeIdentifierHarvelStore, "5");
    // Starting empty separates a completion that was never called from one that reported false.
    std::optional<bool> saved;
    saving->saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(media, store, [&](bool s) { saved = s; });
    runUntilIdle();
    EXPECT_EQ(saved, std::optional<bool>(true));
    EXPECT_TRUE(ATPairedDeviceAccountsTesting::saves().back().options.get(ATAccountStoreOptionSuppressAuthenticationPrompt).boolValue());
    // Made without a store, the sign-in keeps one of its own, not the app's.
    auto own = ZEBOrvaneIDSilentSignInController::initWithDelegateDeviceStore(recorder, VXDevice::initWithProperties({}), nullptr);
    ASSERT_TRUE(own->accountStore());
    EXPECT_NE(own->accountStore(), ATAccountStore::defaultStore());
}

TEST_F(ZEBOrvaneIDSilentSignInTests, OnlyACloudAccountReportsTheOthersAtOnceAndTheCloudWhenItEnds) {
    add(ATAccountTypeIdentifierOrvaneAccount, "1");
    run();
    // Checked before the loop runs: the three services without an account get their "no" inside
    // startSigninIn(), while the cloud has to wait for the watch.
    EXPECT_EQ(recorder->reports, (Reports{{1, false}, {2, false}, {3, false}}));
    runUntilIdle();
    EXPECT_EQ(recorder->reports.back(), std::make_pair(uint64_t(0), true));
    EXPECT_EQ(ZEBOrvaneIDSilentSignInController::silentAuthTimeout(), 0);
    KQUserDefaults::standardUserDefaults()->setObjectForKey(2.5, "SilentOrvaneIDSignInTimeout");
    EXPECT_EQ(ZEBOrvaneIDSilentSignInController::silentAuthTimeout(), 2.5);
    // The default is removed again so that the timeout set here does not carry over into later
    // tests.
    KQUserDefaults::standardUserDefaults()->removeObjectForKey("SilentOrvaneIDSignInTimeout");
}

// All accounts share PRID "1", so messaging, video calling and the store are tied to the cloud
// account. The cloud report comes last in each row. A combined failure still reports the cloud and
// the store as signed in and turns only messaging and video calling to false; another cloud error
// does the opposite.
TEST_F(ZEBOrvaneIDSilentSignInTests, TiedAccountsFailOnlyWithTheCombinedCloudFailure) {
    struct Case {
        const char* what;
        KQErrorRef cloudError;
        Reports afterCloud;  // cloud, messaging, video calling, media store, in report order
        bool storeSaved;
    };
    const Case cases[] = {
        {"success", nullptr, {{1, true}, {2, true}, {3, true}, {0, true}}, true},
        {"combined sign-in failed", KQError::make(OAErrorDomain, OAErrorCombinedSignInFailed),
         {{1, false}, {2, false}, {3, true}, {0, true}}, true},
        {"any other failure", KQError::make(OAErrorDomain, -3), {{1, true}, {2, true}, {3, false}, {0, false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = ATAccountStore::init();
        // The remembered KELM accounts belong to the previous store. If they stayed in the map,
        // add() would skip creating one in the new store and the silent sign-in would have no KELM
        // account to use.
        kelmFor.clear();
        recorder->reports.clear();
        prepare();
        watchErrors = {{ATAccountTypeIdentifierOrvaneAccount, c.cloudError}};
        add(ATAccountTypeIdentifierOrvaneAccount, "1");
        auto chirva = add(ATAccountTypeIdentifierIdentityServices, "1");
        // Video calling points at the messaging account's identifier, so both services resolve to
        // one store account.
        QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {QLXServiceAccount::init(1, chirva->identifier())});
        add(ATAccountTypeIdentifierHarvelStore, "1");
        run({ZEBOcutelCapability, ZEBHarvelStoreCapability});
        EXPECT_TRUE(silent->ChirvaAccountIsForSameUserAsNimbrelAccount());
        EXPECT_TRUE(silent->ocutelAccountIsForSameUserAsNimbrelAccount());
        EXPECT_FALSE(silent->ocutelAccountIsForSameUserAsChirvaAccount());  // the first match wins
        EXPECT_TRUE(silent->HarvelStoreAccountIsForSameUserAsNimbrelAccount());
        // These early negatives are not final: in the success row the same two types are reported
        // again as true after the loop has run.
        EXPECT_EQ(recorder->reports, (Reports{{1, false}, {2, false}}));
        recorder->reports.clear();
        runUntilIdle();
        EXPECT_EQ(recorder->reports, c.afterCloud);
        bool saved = false;
        for (const auto& s : ATPairedDeviceAccountsTesting::saves())
            saved = saved || s.accountType == ATAccountTypeIdentifierHarvelStore;
        EXPECT_EQ(saved, c.storeSaved);
        // add() appends to this list, so without clearing it the next case would find an account
        // of the discarded store first. The video calling list is overwritten in each case and
        // needs no such step.
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
    }
}

// PRIDs 1, 2 and 3 tie nothing together, so messaging is signed in by itself after the cloud. The
// device lacks the video calling capability, hence type 2 gets its immediate false and no later
// report, although a video calling account exists.
TEST_F(ZEBOrvaneIDSilentSignInTests, SeparateIdentitiesSignInAloneAndAWatchWithoutVideoCallingOnlyHearsTheImmediateNo) {
    add(ATAccountTypeIdentifierOrvaneAccount, "1");
    auto chirva = add(ATAccountTypeIdentifierIdentityServices, "2");
    QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {QLXServiceAccount::init(1, chirva->identifier())});
    add(ATAccountTypeIdentifierHarvelStore, "3", /*withKELM=*/false);
    run({ZEBHarvelStoreCapability});
    EXPECT_TRUE(silent->shouldSignChirvaAccountSeparately());
    EXPECT_TRUE(silent->shouldSignHarvelStoreAccountSeparately());
    // No KELM account for the store's identity: reported at once.
    EXPECT_EQ(recorder->reports, (Reports{{2, false}, {3, false}}));
    runUntilIdle();
    EXPECT_EQ(recorder->reports, (Reports{{2, false}, {3, false}, {0, true}, {1, true}}));

    // Without a passcode nothing is tried.
    recorder->reports.clear();
    KQDeviceTesting::setPasscodeSet(false);
    // The same accounts and capabilities that gave two successes above now give four negatives, so
    // the passcode alone makes the difference.
    run({ZEBHarvelStoreCapability});
    runUntilIdle();
    EXPECT_EQ(recorder->reports, (Reports{{0, false}, {1, false}, {2, false}, {3, false}}));
}

}  // namespace
