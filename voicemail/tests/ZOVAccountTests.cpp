/*
 * Checks how voicemail accounts are derived from telephony subscriptions, parameter files and
 * carrier notices, and when the manager tells its delegates. A controller feeds a data source, the
 * source feeds the manager, and the manager calls a counting delegate on the main queue. Work is
 * queued, so tests post an event, call runUntilIdle() and then compare the account list and the
 * running count. The last test covers the notice text parser on its own, without that chain.
 */
#include <gtest/gtest.h>

#include "platform/core/KQException.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "voicemail/Daemon/Carrier/ZOVAccount.h"
#include "voicemail/Daemon/KQUUID+Voicemail.h"

namespace {

const std::string kLabelA = "11111111-1111-4111-8111-111111111111";
const std::string kLabelB = "22222222-2222-4222-8222-222222222222";
const std::string kNumberA = "+16505550100";
const std::string kNumberB = "+14155550199";

// The count includes the notice for the first account list, so after start() with a usable
// subscription it stands at 1, not 0.
struct RecordingManagerDelegate : VMAccountManagerDelegate {
    int changes = 0;
    void accountsDidChangeForAccountManager(const std::shared_ptr<VMManager>&) override { ++changes; }
};

class AccountsTest : public KQTestEnvironment {
protected:
    // SetUp() builds these two contexts but does not install them. A test picks which ones exist
    // by passing them to start().
    QTQIPCServiceSubscriptionContextRef a, b;
    VMCarrierServicesControllerRef controller;
    std::shared_ptr<ZOVCarrierAccountDataSource> source;
    std::shared_ptr<ZOVAccountManager> manager;
    std::shared_ptr<RecordingManagerDelegate> delegate = std::make_shared<RecordingManagerDelegate>();

    void SetUp() override {
        KQTestEnvironment::SetUp();
        a = QTQIPCServiceSubscriptionContext::initWithSlot(1, kNumberA, kLabelA, false);
        b = QTQIPCServiceSubscriptionContext::initWithSlot(2, kNumberB, kLabelB, false);
        VMTelephonySubscriptionClient::setNamesForSlot(1, {"Work", "W", "us"});
        VMTelephonySubscriptionClient::setNamesForSlot(2, {"Home", "H", "gb"});
    }
    // Order matters here: subscriptions are installed before the controller and source are built,
    // and the delegate is added before the queues run, so the first build of the list is counted.
    // Bundles and parameter files that should shape that first build must be set before this call.
    void start(std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions) {
        QTCarrierTelephonyTesting::setSubscriptions(std::move(subscriptions));
        controller = VMCarrierServicesController::initWithTranscriptionService(VMTranscriptionService::init());
        source = ZOVCarrierAccountDataSource::initWithServicesController(controller);
        manager = ZOVAccountManager::initWithDataSource(source);
        manager->addDelegateQueue(delegate, KQQueue::main());
        runUntilIdle();
    }
    // Stores the dictionary as an XML property list at the path the data source itself computes,
    // so the tests do not depend on the folder layout.
    void writeParameters(const KQUUID& uuid, const KQDictionary& parameters) {
        auto data = KQPlist::dataFromValue(parameters, KQPlistFormat::XML);
        writeFile(ZOVCarrierAccountDataSource::accountFileURLForUUID(uuid), *data);
    }
    // Dereferences the parse result directly, so the text has to be a valid UUID.
    static KQUUID uuid(const std::string& text) { return *KQUUID::initWithUUIDString(text); }
    static KQDictionary voicemailInfo(const std::string& url) { return {{"url", url}}; }
};

TEST_F(AccountsTest, AccountsFollowSubscriptionsAndTheirParameterFiles) {
    // Two subscriptions that must yield no account: slot 3 has a carrier bundle without voicemail,
    // and slot 4 has no label to make an account UUID from.
    auto unsupported = QTQIPCServiceSubscriptionContext::initWithSlot(3, std::string("+442071838750"),
                                                                      std::string("33333333-3333-4333-8333-333333333333"), false);
    auto unlabelled = QTQIPCServiceSubscriptionContext::initWithSlot(4, std::string("+33142685300"), std::nullopt, false);
    VMTelephonyCarrierBundleClient::setBundleForSlot(3, {false, 0, false, false});
    writeParameters(uuid(kLabelA), {{"AccountState", "Ready"}, {"AccountSettings", KQDictionary{{"login", "box-a"}}}});
    // Only under the phone-number UUID's folder.
    writeParameters(*uuidForPhoneNumber(kNumberB), {{"AccountState", "NewAccount"}});
    // The two unusable subscriptions sit between the good ones, so finding a at index 0 and b at
    // index 1 shows that skipping keeps the subscription order.
    start({a, unsupported, unlabelled, b});

    auto accounts = manager->accounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->UUID(), uuid(kLabelA));
    EXPECT_EQ(accounts[0]->accountDescription(), "Work");
    EXPECT_EQ(accounts[0]->abbreviatedAccountDescription(), "W");
    EXPECT_EQ(accounts[0]->isoCountryCode(), "us");
    EXPECT_TRUE(accounts[0]->isProvisioned());
    ASSERT_TRUE(accounts[0]->handle());
    EXPECT_EQ(accounts[0]->handle()->type(), 1u);
    EXPECT_EQ(accounts[0]->handle()->value(), "box-a");
    // The account is identified by the subscription label, even though its parameters were filed
    // under the UUID made from the phone number.
    EXPECT_EQ(accounts[1]->UUID(), uuid(kLabelB));
    EXPECT_FALSE(accounts[1]->isProvisioned());
    EXPECT_FALSE(accounts[1]->handle());
    // One line for slot 3 alone. The subscription without a label is passed over without this
    // message.
    EXPECT_EQ(log().count("Carrier does not support voicemail service for subscription"), 1u);
    EXPECT_EQ(delegate->changes, 1);
    // The mailbox login must stay out of the log, so the whole captured log is searched for it.
    for (auto& line : log().texts()) EXPECT_EQ(line.find("box-a"), std::string::npos) << line;

    // An unchanged rebuild sends no notice.
    VMTelephonySubscriptionClient::postSubscriptionsChanged();
    runUntilIdle();
    EXPECT_EQ(delegate->changes, 1);
    // Removing a is a real difference, so the count goes from 1 to 2 and the list shrinks to b.
    QTCarrierTelephonyTesting::setSubscriptions({b});
    VMTelephonySubscriptionClient::postSubscriptionsChanged();
    runUntilIdle();
    EXPECT_EQ(delegate->changes, 2);
    EXPECT_EQ(manager->accounts().size(), 1u);
}

TEST_F(AccountsTest, ParameterValuesCountOnlyWithTheirTypes) {
    // State and login are judged separately. "Provisioned" gives a provisioned account with no
    // handle, while a lone login "m" gives a handle on an account that is still unprovisioned.
    // Values of the wrong type, such as the state 1 or the login 42, count as absent and do not
    // raise an error.
    struct Case {
        KQDictionary parameters;
        bool provisioned;
        std::optional<std::string> login;
    } cases[] = {
        {{}, false, std::nullopt},
        {{{"AccountState", "NewAccount"}}, false, std::nullopt},
        {{{"AccountState", "Provisioned"}}, true, std::nullopt},
        {{{"AccountState", 1}}, false, std::nullopt},
        {{{"AccountSettings", "login=x"}}, false, std::nullopt},
        {{{"AccountSettings", KQDictionary{{"login", 42}}}}, false, std::nullopt},
        {{{"AccountSettings", KQDictionary{{"login", "m"}}}}, false, std::string("m")},
    };
    // No subscriptions are needed, as the source is called directly on accounts made by hand.
    start({});
    for (const auto& c : cases) {
        // A fresh account per case keeps a state or login from one row out of the next.
        auto account = VMMutableAccount::initWithUUID(uuid(kLabelA));
        source->updateAccountWithDictionary(*account, c.parameters);
        EXPECT_EQ(account->isProvisioned(), c.provisioned) << c.parameters.description();
        // The handle may be null, so it is turned into an optional before comparing, and a missing
        // login is matched by nullopt.
        EXPECT_EQ(account->handle() ? std::optional<std::string>(account->handle()->value()) : std::nullopt, c.login)
            << c.parameters.description();
    }
}

TEST_F(AccountsTest, UnreadableParameterFilesAreLoggedAndTheAccountStays) {
    std::string file = ZOVCarrierAccountDataSource::accountFileURLForUUID(uuid(kLabelA));
    // The length is given because the text starts with a zero byte, which would otherwise end the
    // string at once: 2 control bytes and 11 characters make 13.
    writeFile(file, std::string("\x00\x01not a plist", 13));
    // One byte over the size limit, so this file is refused for its length.
    writeFile(ZOVCarrierAccountDataSource::accountFileURLForUUID(uuid(kLabelB)),
              std::string(kZOVAccountParametersMaximumBytes + 1, ' '));
    start({a, b});
    // Losing the parameters does not lose the account: the subscription alone is enough to list
    // it.
    EXPECT_EQ(manager->accounts().size(), 2u);
    EXPECT_EQ(log().count("Could not open account file at "), 2u);
}

TEST_F(AccountsTest, VoicemailStateNoticesAppendOrReplaceOneAccount) {
    // With this bundle b is left out of the first list, so the notice below has to append it.
    VMTelephonyCarrierBundleClient::setBundleForSlot(2, {false, 0, false, false});
    start({a, b});
    ASSERT_EQ(manager->accounts().size(), 1u);
    EXPECT_EQ(delegate->changes, 1);

    // The value is split from its key before the escape is decoded, so %3D becomes a literal
    // equals sign and the login reads "box=b".
    QTCarrierTelephonyTesting::postVoicemailInfo(b, voicemailInfo("name=State;state=Ready;login=box%3Db"));
    runUntilIdle();
    auto accounts = manager->accounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1]->UUID(), uuid(kLabelB));
    EXPECT_TRUE(accounts[1]->isProvisioned());
    EXPECT_EQ(accounts[1]->handle()->value(), "box=b");
    EXPECT_EQ(accounts[1]->accountDescription(), "Home");
    EXPECT_EQ(delegate->changes, 2);
    EXPECT_TRUE(log().contains("ZOVCarrierAccountDataSource is handling State "));

    // Equal again, another name, a malformed string, no label: no change.
    for (const char* url : {"name=State;state=Ready;login=box%3Db", "name=Other;state=NewAccount", "name=State;%zz=1",
                            "state=NewAccount"}) {
        QTCarrierTelephonyTesting::postVoicemailInfo(b, voicemailInfo(url));
    }
    // A url that is a number instead of text is ignored as well.
    QTCarrierTelephonyTesting::postVoicemailInfo(b, {{"url", 5}});
    QTCarrierTelephonyTesting::postVoicemailInfo(
        QTQIPCServiceSubscriptionContext::initWithSlot(5, std::string("1"), std::nullopt, false),
        voicemailInfo("name=State;state=Ready"));
    runUntilIdle();
    // The ignored notices are drained together, and the count is still the 2 left by the append.
    EXPECT_EQ(delegate->changes, 2);

    // Account a is already listed, so this notice updates the entry at index 0 and leaves the
    // length at 2, while the count rises to 3.
    QTCarrierTelephonyTesting::postVoicemailInfo(a, voicemailInfo("name=State;state=Ready"));
    runUntilIdle();
    EXPECT_TRUE(manager->accounts()[0]->isProvisioned());
    EXPECT_EQ(manager->accounts().size(), 2u) << "replaced in place";
    EXPECT_EQ(delegate->changes, 3);
}

TEST_F(AccountsTest, ParameterChangesUpdateOnlyListedAccounts) {
    start({a});
    // Takes loosely typed values so that the cases can send a wrong type where a dictionary is
    // expected.
    auto post = [](KQValue id, KQValue parameters) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VMCarrierIMAPParametersChangedNotification, nullptr,
            {{VMCarrierNotificationUserInfoAccountUUID, id}, {VMCarrierNotificationUserInfoIMAPParameters, parameters}});
    };
    post(kLabelB, KQDictionary{{"AccountState", "Ready"}});
    post(kLabelA, "not a dictionary");
    runUntilIdle();
    EXPECT_EQ(manager->accounts().size(), 1u);
    // Still the single notice from the first build: neither the unlisted account nor the text in
    // place of a dictionary changed anything.
    EXPECT_EQ(delegate->changes, 1);
    // A listed account together with a real dictionary, so this one is applied and announced.
    post(uuid(kLabelA), KQDictionary{{"AccountState", "Ready"}});
    runUntilIdle();
    EXPECT_TRUE(manager->accounts()[0]->isProvisioned());
    EXPECT_EQ(delegate->changes, 2);
}

TEST_F(AccountsTest, ManagerForwardsAndIgnoresAForeignDataSource) {
    VMTelephonyCarrierBundleClient::setBundleForSlot(1, {false, 0, true, true});
    start({a, b});
    EXPECT_TRUE(manager->isPasscodeChangeSupportedForAccountUUID(uuid(kLabelA)));
    EXPECT_FALSE(manager->isPasscodeChangeSupportedForAccountUUID(uuid(kLabelB)));
    EXPECT_FALSE(manager->isPasscodeChangeSupportedForAccountUUID(KQUUID::random()));
    // For an unknown account the minimum is the largest signed 64-bit value, so no real passcode
    // could be long enough.
    EXPECT_EQ(manager->minimumPasscodeLengthForAccountUUID(KQUUID::random()), 9223372036854775807);
    EXPECT_EQ(manager->maximumPasscodeLengthForAccountUUID(uuid(kLabelA)), 15);
    // The source delivers straight onto the manager's own queue, so its notices are handled there
    // in turn with the manager's other work.
    EXPECT_EQ(source->delegateQueue()->underlyingQueue(), manager->queue());

    // Shares the controller with the real source, so the object's identity is what sets it apart.
    // The queues are drained before the count is read, to keep its own start-up work out of the
    // comparison.
    auto foreign = ZOVCarrierAccountDataSource::initWithServicesController(controller);
    runUntilIdle();
    int before = delegate->changes;
    // Posted to the manager's queue because that is where its data source's notices arrive.
    // Capturing by reference works since the drain below runs the block before the locals go away.
    manager->queue()->async([&] { manager->accountsDidChangeForAccountDataSource(foreign); });
    runUntilIdle();
    EXPECT_EQ(delegate->changes, before);
    try {
        // Without a services controller the source cannot be made: plain init() throws, and
        // reaching ADD_FAILURE means that it did not.
        ZOVCarrierAccountDataSource::init();
        ADD_FAILURE();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidArgumentException);
        EXPECT_EQ(e.reason(), "-[ZOVCarrierAccountDataSource init]: unrecognized selector sent to instance");
    }
}

}  // namespace

namespace {

TEST(VoicemailNoticeStringTest, ParsesPairsAndRefusesMalformedText) {
    // The empty piece between the two semicolons is skipped. Pairs are split before decoding, so
    // %3B and %25 in the login turn into ";" and "%" without starting a new pair, giving "a;b%".
    auto parsed = VMCopyDictionaryForNotificationString("name=State;state=Ready;;login=a%3Bb%25");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->get("name").stringValue(), "State");
    EXPECT_EQ(parsed->get("login").stringValue(), "a;b%");
    // In order: no equals sign, an empty key, an escape cut short, an escape with a non-hex digit,
    // and text one character over the limit. A single bad piece refuses the whole string.
    for (const std::string& bad : {std::string("name"), std::string("=x"), std::string("name=%4"), std::string("a=%g0"),
                                  std::string(kVMNotificationStringMaximumLength + 1, 'a')}) {
        // The message is cut to 20 characters so that the overlong case does not flood the output.
        EXPECT_FALSE(VMCopyDictionaryForNotificationString(bad)) << bad.substr(0, 20);
    }
    EXPECT_TRUE(VMCopyDictionaryForNotificationString("")->empty());
    // This text parses well enough, but a notice needs a name to be built.
    EXPECT_FALSE(vmaild_notification(QTVoicemailInfoType{{{"url", "state=Ready"}}})) << "no name, no notice";
}

}  // namespace
