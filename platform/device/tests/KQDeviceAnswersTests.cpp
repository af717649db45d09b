#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQDeviceAnswersTest : public KQTestEnvironment {
protected:
    void writeDeviceFacts(const KQValue& facts) {
        auto data = KQPlist::dataFromValue(facts, KQPlistFormat::XML, nullptr);
        ASSERT_TRUE(data);
        writeFile("/etc/device.plist", *data);
    }
};

TEST_F(KQDeviceAnswersTest, InternalInstallComesFromTheDeviceFile) {
    struct Case {
        const char* what;
        std::optional<KQValue> facts;  // nullopt: no file
        bool expected;
    };
    KQDictionary internal;
    internal.set("InternalBuild", KQValue(true));
    KQDictionary customer;
    customer.set("InternalBuild", KQValue(false));
    const std::vector<Case> cases = {
        {"no file", std::nullopt, false},
        {"flag on", KQValue(internal), true},
        {"flag off", KQValue(customer), false},
        {"no flag", KQValue(KQDictionary()), false},
        {"not a dictionary", KQValue("InternalBuild"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KQDeviceTesting::reset();
        std::remove(pathUnderRoot("/etc/device.plist").c_str());
        if (c.facts) writeDeviceFacts(*c.facts);
        EXPECT_EQ(KQDeviceAnswers::isInternalInstall(), c.expected);
    }
}

TEST_F(KQDeviceAnswersTest, AnswerIsReadOncePerProcess) {
    EXPECT_FALSE(KQDeviceAnswers::isInternalInstall());
    KQDictionary internal;
    internal.set("InternalBuild", KQValue(true));
    writeDeviceFacts(KQValue(internal));
    EXPECT_FALSE(KQDeviceAnswers::isInternalInstall());

    KQDeviceTesting::setInternalInstall(true);
    EXPECT_TRUE(KQDeviceAnswers::isInternalInstall());
    KQDeviceTesting::setInternalInstall(std::nullopt);
    EXPECT_FALSE(KQDeviceAnswers::isInternalInstall());
}

} // namespace
