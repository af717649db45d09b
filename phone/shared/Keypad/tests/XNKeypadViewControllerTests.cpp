#include <gtest/gtest.h>

#include "phone/shared/Keypad/XNKeypadViewController.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"

namespace {

class KeypadTabTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        WXTelephonyTesting::setNetworkCountryCode("us");
        tab_ = XNKeypadViewController::initWithDialerType(0, PCContactStore::init());
        tab_->setMetadataCache(WXMetadataCache::initWithDataProviders(
            {WXCallDirectoryMetadataCacheDataProvider::init(), WXMapsMetadataCacheDataProvider::init()}));
        tab_->loadViewIfNeeded();
    }
    void TearDown() override {
        tab_ = nullptr;
        PhoneTest::TearDown();
    }
    void type(const std::string& keys) {
        for (char c : keys) tab_->phonePadAppendString(*tab_->dialerView()->phonePadView(), std::string(1, c));
    }
    std::string name() {
        auto shown = tab_->dialerView()->lcdView()->contactLabel()->attributedText();
        return shown ? shown->string() : "";
    }
    std::shared_ptr<XNKeypadViewController> tab_;
};

TEST_F(KeypadTabTest, AContactGivesNameAndLabelAfterTheLookupDelay) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"+1 202 555 0143"})});
    PCContactStoreTesting::seedContacts({ann});
    type("2025550143");
    advance(0.1);
    EXPECT_TRUE(tab_->dialerView()->lcdView()->addContactButtonVisible()) << "the name waits 0.2 s after a key";
    advance(0.15);
    EXPECT_EQ(name(), "Ann home");
}

TEST_F(KeypadTabTest, AValidNumberWithoutContactShowsTheMetadataNameOnceFetched) {
    const auto key = WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("2025550143", "us")->key();
    WXTelephonyTesting::setMetadata(key, "WXMapsMetadataCacheDataProvider", "Corner Bakery");
    type("2025550143");
    advance(1);
    EXPECT_EQ(name(), "Corner Bakery") << "fetched on demand, shown when the update finishes";

    // Once cached, the next lookup names it at once; an invalid number names nothing.
    tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("2025550143");
    advance(0.25);
    EXPECT_EQ(name(), "Corner Bakery");
    tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("12");
    advance(1);
    EXPECT_TRUE(tab_->dialerView()->lcdView()->addContactButtonVisible()) << "no name: the add-number button instead";
}

}  // namespace
