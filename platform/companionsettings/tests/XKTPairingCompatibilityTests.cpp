#include <gtest/gtest.h>

#include "platform/companionsettings/XKTPairingCompatibility.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XKTPairingCompatibilityTests : public KQTestEnvironment {};

// The phone's range is 10 to 11; a version beyond what a signed number holds is no wrap-around to compatible.
TEST_F(XKTPairingCompatibilityTests, TheCodesPairingVersionMustLieInThePhonesRange) {
    const std::vector<std::tuple<uint64_t, std::optional<int64_t>, bool>> cases{
        {10, std::nullopt, true}, {11, 0x1002, true}, {9, std::nullopt, false},
        {12, std::nullopt, false}, {UINT64_MAX, std::nullopt, false}, {0, 0x1004, false},
    };
    for (const auto& [version, chip, compatible] : cases) EXPECT_EQ(XKTIsPairingCompatible(version, chip), compatible) << version;
}

}  // namespace
