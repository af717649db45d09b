#include "platform/kits/twinunlock/XQRemoteDeviceState.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XQRemoteDeviceStateTests : public KQTestEnvironment {};

TEST_F(XQRemoteDeviceStateTests, RoundTripsThroughASecureArchiveWithAnUnknownWristSetting) {
    for (std::optional<bool> wrist : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        auto state = XQRemoteDeviceState::init();
        state->setVersion(0x40001);
        state->setPasscodeSet(true);
        state->setUnlockOnly(true);
        state->setWristDetectEnabled(wrist);
        KQErrorRef error;
        auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(state), true, &error);
        ASSERT_TRUE(data);
        auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(XQRemoteDeviceState::kqClass(), *data, &error)
                        .objectAs<XQRemoteDeviceState>();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*state));
        EXPECT_EQ(back->hash(), state->hash());
        EXPECT_EQ(back->wristDetectEnabled(), wrist);
        EXPECT_FALSE(back->passcodeLocked());
    }
    auto unknown = XQRemoteDeviceState::init();
    auto off = XQRemoteDeviceState::init();
    off->setWristDetectEnabled(false);
    EXPECT_FALSE(unknown->isEqual(*off));  // unknown differs from off

    XQConnection::syncPasscodeState();
    EXPECT_EQ(XQConnectionTesting::syncPasscodeStateCount(), 1);
    EXPECT_EQ(XQError::errorWithCodeDescription(102, "locked")->localizedDescription(), "locked");
}

}  // namespace
