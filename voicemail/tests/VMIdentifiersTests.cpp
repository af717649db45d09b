/*
 * Checks how the daemon derives identifiers from a subscription. A phone number is normalised and
 * hashed into a name-based UUID, so different spellings of one number share an identifier, while a
 * label is merely parsed as a UUID. Both give no value when the input is unusable, and callers
 * have to expect that.
 */
#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "voicemail/Daemon/KQUUID+Voicemail.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+VMCarrierServicesController.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+ZOV.h"

namespace {

class IdentifiersTest : public KQTestEnvironment {};

TEST_F(IdentifiersTest, PhoneNumberUUIDIsTheVersion5NameUUIDOfTheNormalisedNumber) {
    // Values of the RFC 4122 name-based UUID (SHA-1) computed independently.
    EXPECT_EQ(uuidForPhoneNumber("+16505550100")->UUIDString(), "88BF5D79-7278-54B9-B9C5-CBA01A6151F0");
    // Without the plus sign and country code it is a different name and so a different UUID.
    // Normalising strips punctuation and spaces but does not add a country code.
    EXPECT_EQ(uuidForPhoneNumber("6505550100")->UUIDString(), "1F71610A-B43B-50E2-B30F-CAB6E5B93FBC");
    for (const char* spelling : {"+1 (650) 555-0100", "+1 650.555.0100", "+1-650-555-0100", " +16505550100 "}) {
        auto uuid = uuidForPhoneNumber(spelling);
        ASSERT_TRUE(uuid) << spelling;
        EXPECT_EQ(uuid->UUIDString(), "88BF5D79-7278-54B9-B9C5-CBA01A6151F0") << spelling;
    }
}

TEST_F(IdentifiersTest, EveryPhoneNumberUUIDHasVersion5AndTheRFCVariant) {
    for (const char* number : {"1", "911", "+442071838750", "*86", "0049 30 1234567", "+81-3-1234-5678", "#31#"}) {
        auto uuid = uuidForPhoneNumber(number);
        ASSERT_TRUE(uuid) << number;
        // The version is the high half of byte 6 and the variant the top two bits of byte 8. In
        // 88BF5D79-7278-54B9-B9C5-CBA01A6151F0 these bytes are 54 and B9: 0x54 >> 4 is 5, and 0xB9
        // & 0xC0 is 0x80.
        EXPECT_EQ(uuid->bytes()[6] >> 4, 5) << number;
        EXPECT_EQ(uuid->bytes()[8] & 0xC0, 0x80) << number;
        EXPECT_EQ(uuidForPhoneNumber(number), uuid) << "repeated runs agree";
    }
}

TEST_F(IdentifiersTest, NumbersWithoutDialableCharactersHaveNoUUID) {
    EXPECT_FALSE(uuidForPhoneNumber(""));
    EXPECT_FALSE(uuidForPhoneNumber("() -")) << "not the UUID of the empty name";
    // A missing number and an empty one are separate inputs, and both must end without a UUID.
    auto none = QTQIPCServiceSubscriptionContext::initWithSlot(1, std::nullopt, std::nullopt, false);
    auto empty = QTQIPCServiceSubscriptionContext::initWithSlot(1, std::string(), std::nullopt, false);
    EXPECT_FALSE(uuidFromPhoneNumber(*none));
    EXPECT_FALSE(uuidFromPhoneNumber(*empty));
    auto some = QTQIPCServiceSubscriptionContext::initWithSlot(1, std::string("(650) 555-0100"), std::nullopt, false);
    EXPECT_EQ(uuidFromPhoneNumber(*some), uuidForPhoneNumber("6505550100"));
}

TEST_F(IdentifiersTest, LabelUUIDParsesOnlyACanonicalUUID) {
    struct Case {
        std::optional<std::string> label;
        bool parses;
    } cases[] = {
        {std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), true},
        {std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), true},
        {std::string("not-a-uuid"), false},
        {std::string("E621E1F8C36C495A93FC0C247A3E6E5F"), false},
        {std::string(""), false},
        {std::nullopt, false},
    };
    // Letter case is ignored, but the hyphens are required. The number stays the same in each
    // case, so only the label decides the result.
    for (const auto& c : cases) {
        auto context = QTQIPCServiceSubscriptionContext::initWithSlot(1, std::string("1"), c.label, false);
        auto uuid = vmaild_labelUUID(*context);
        EXPECT_EQ(uuid.has_value(), c.parses) << c.label.value_or("(missing)");
        if (uuid) {
            EXPECT_EQ(uuid->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        }
    }
}

}  // namespace
