// The dial request helpers: prompts, the TTY rules, display details.

#include <gtest/gtest.h>

#include "daemons/callmirrord/QOFDialRequestHelpers.h"
#include "platform/kits/accessibility/HSTTYUtilitiesTesting.h"
#include "platform/kits/watchphone/QOFWatchPhoneTesting.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QOFDialRequestTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        QOFWatchPhoneTesting::reset();
        KQTestEnvironment::TearDown();
    }
    static WXDialRequestRef request(bool telephony = true) {
        auto manager = WXCallProviderManager::init();
        auto r = WXDialRequest::initWithProvider(telephony ? manager->telephonyProvider() : manager->ocutelProvider());
        r->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "6505550100"));
        return r;
    }
};

TEST_F(QOFDialRequestTest, PromptRulesAsATable) {
    enum Tty { Absent, NoPreference, NoRelay, Relay };
    struct Case {
        bool sos, sim, telephony;
        Tty tty;
        WXDialRequestTTYType chosen;
        bool prompt;
        WXDialRequestTTYType after;
    };
    using T = WXDialRequestTTYType;
    const std::vector<Case> cases = {
        {true, true, true, Relay, T::None, false, T::None},          // SOS: never a prompt
        {false, true, true, Absent, T::None, true, T::None},         // SIM unavailable
        {false, false, true, Absent, T::None, false, T::None},       // no hearing framework
        {false, false, true, NoPreference, T::None, false, T::None}, // state 0
        {false, false, true, NoRelay, T::None, false, T::Direct},    // state 1 chooses type 2
        {false, false, true, Relay, T::None, true, T::None},         // state 2, nothing chosen
        {false, false, true, Relay, T::Relay, false, T::Relay},      // state 2, a type chosen
        {false, false, false, Relay, T::None, false, T::None},       // not the telephony provider
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        KQTestEnvironment::TearDown();
        KQTestEnvironment::SetUp();
        if (c.tty != Absent) HSTTYUtilitiesTesting::install(c.tty == NoPreference ? 0 : 1, c.tty == Relay);
        QOFWatchPhoneTesting::setNeedsSIMUnavailablePrompt(c.sim);
        auto r = request(c.telephony);
        r->setSOS(c.sos);
        r->setTtyType(c.chosen);
        EXPECT_EQ(qof_needsPrompt(*r), c.prompt) << "case " << i;
        EXPECT_EQ(r->ttyType(), c.after) << "case " << i;
    }
}

TEST_F(QOFDialRequestTest, DisplayDetailsKeptValuesAndTheLogLine) {
    installLibraryBundles();
    auto none = QOFDialRequestDisplayDetails::initWithHandle(nullptr);
    EXPECT_EQ(none->title(), std::optional<std::string>("Unknown"));
    EXPECT_FALSE(none->subTitle());
    EXPECT_EQ(none->description(), "(null): title: Unknown subtitle: (null)");

    auto contact = PCMutableContact::init();
    contact->setGivenName("Ada");
    contact->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"(650) 555-0100"})});
    auto save = PCSaveRequest::init();
    save->addContact(contact);
    ASSERT_TRUE(PCContactStore::init()->executeSaveRequestError(save, nullptr));
    auto r = request();
    auto details = qof_displayDetails(*r);
    EXPECT_EQ(details->title(), std::optional<std::string>("Ada"));
    EXPECT_EQ(details->subTitle(), std::optional<std::string>("mobile"));
    r->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "6505550199"));
    EXPECT_FALSE(qof_displayDetails(*r)->title());

    setQof_errorAlertMessage(*r, "busy");
    setQof_disambiguationDestinations(*r, {"a", "b"});
    EXPECT_EQ(qof_errorAlertMessage(*r), std::optional<std::string>("busy"));
    EXPECT_EQ(qof_disambiguationDestinations(*r), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(qof_errorAlertMessage(*request()));

    qof_logWithReason(*r, "redialPrompt", true);
    EXPECT_TRUE(log().contains("\tredialPrompt WXDialRequest 0x"));
}

}  // namespace
