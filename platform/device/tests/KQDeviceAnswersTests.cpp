/*
 * Checks that answers about the device come from /etc/device.plist under the test root, and that
 * values set through KQDeviceTesting stand over them. A test writes a property list first and asks
 * KQDeviceAnswers afterwards. That order matters, because the internal-install answer is kept from
 * the first question until KQDeviceTesting::reset() drops it. Change observers and the system
 * version file are covered in the same way, with the test root standing in for the device.
 */
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQSystemVersion.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQDeviceAnswersTest : public KQTestEnvironment {
protected:
    // The fatal assertion leaves this helper only: when encoding fails, no file is written, the
    // failure is recorded, and the calling test still goes on.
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
        // Drops the answer kept from the row before. Without it "flag on" would still see the
        // false that "no file" produced.
        KQDeviceTesting::reset();
        // Keeps a row without facts from reading the file of an earlier row, whatever order the
        // rows stand in. The result is ignored because there may be nothing to remove.
        std::remove(pathUnderRoot("/etc/device.plist").c_str());
        if (c.facts) writeDeviceFacts(*c.facts);
        EXPECT_EQ(KQDeviceAnswers::isInternalInstall(), c.expected);
    }
}

TEST_F(KQDeviceAnswersTest, AnswerIsReadOncePerProcess) {
    // Asking while no file exists fixes the answer as false, so the file written next, which says
    // true, is not consulted.
    EXPECT_FALSE(KQDeviceAnswers::isInternalInstall());
    KQDictionary internal;
    internal.set("InternalBuild", KQValue(true));
    writeDeviceFacts(KQValue(internal));
    EXPECT_FALSE(KQDeviceAnswers::isInternalInstall());

    KQDeviceTesting::setInternalInstall(true);
    EXPECT_TRUE(KQDeviceAnswers::isInternalInstall());
    // nullopt takes the override away. What shows again is the kept false, not the true that the
    // file holds by now.
    KQDeviceTesting::setInternalInstall(std::nullopt);
    EXPECT_FALSE(KQDeviceAnswers::isInternalInstall());
}

} // namespace

namespace {

class DeviceAnswersFileTest : public KQTestEnvironment {};

TEST_F(DeviceAnswersFileTest, AnswersAndCapabilitiesComeFromTheDeviceFileOrTheTestFace) {
    // One capability is listed as true and one as false, so that the mere presence of a name
    // cannot pass for having it. "telephony" below covers a name that is not listed.
    KQDictionary capabilities{{"watch-companion", true}, {"nfc", false}};
    KQDictionary facts{{"UniqueDeviceID", "00004C21-001A"}, {"ProductType", "VP72,11"},
                       {"ChipID", 0xA1B2}, {"Capabilities", capabilities}};
    auto data = KQPlist::dataFromValue(KQValue(facts), KQPlistFormat::XML, nullptr);
    ASSERT_TRUE(data);
    writeFile("/etc/device.plist", *data);

    // The file was written with literal key names and is read back through the constants, so a
    // constant that drifts from its key in the file fails here.
    EXPECT_EQ(KQDeviceAnswers::copyAnswer(KQDeviceAnswerUniqueDeviceID).stringValue(), "00004C21-001A");
    EXPECT_EQ(KQDeviceAnswers::copyAnswer(KQDeviceAnswerChipID).integerValue(), 0xA1B2);
    EXPECT_TRUE(KQDeviceAnswers::copyAnswer(KQDeviceAnswerUserAssignedDeviceName).isNil());
    EXPECT_TRUE(KQDeviceAnswers::hasCapability(KQDeviceCapabilityWatchCompanion));
    EXPECT_FALSE(KQDeviceAnswers::hasCapability("nfc"));
    EXPECT_FALSE(KQDeviceAnswers::hasCapability("telephony"));
    // A string is not a boolean answer, however it reads.
    EXPECT_FALSE(KQDeviceAnswers::boolAnswer(KQDeviceAnswerProductType));

    KQDeviceTesting::setAnswer(KQDeviceAnswerProductType, KQValue());  // hides the file's answer
    EXPECT_TRUE(KQDeviceAnswers::copyAnswer(KQDeviceAnswerProductType).isNil());
    // The file says nothing about an internal build, so the true that isInternalInstall() gives
    // can only come from the answer set by key.
    KQDeviceTesting::setAnswer(KQDeviceAnswerInternalBuild, true);
    EXPECT_TRUE(KQDeviceAnswers::isInternalInstall());
    // An override of false also wins over the true in the file.
    KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, false);
    EXPECT_FALSE(KQDeviceAnswers::hasCapability(KQDeviceCapabilityWatchCompanion));
}

TEST_F(DeviceAnswersFileTest, CapabilitiesMayBeAListOfNames) {
    // In the list form a name counts as present simply by being there, and a name left out counts
    // as false.
    KQDictionary facts{{"Capabilities", KQArray{"watch-companion"}}};
    auto data = KQPlist::dataFromValue(KQValue(facts), KQPlistFormat::XML, nullptr);
    writeFile("/etc/device.plist", *data);
    EXPECT_TRUE(KQDeviceAnswers::hasCapability(KQDeviceCapabilityWatchCompanion));
    EXPECT_FALSE(KQDeviceAnswers::hasCapability("nfc"));
}

TEST_F(DeviceAnswersFileTest, ObserversHearRealChangesOfTheirKeysOnly) {
    std::vector<std::string> heard, all;
    KQDeviceAnswers::addChangeObserver({KQDeviceAnswerUserAssignedDeviceName}, KQQueue::main(),
                                       [&](const std::string& key) { heard.push_back(key); });
    // An empty key list subscribes to every key. The returned identifier is kept, as it is what
    // removeChangeObserver() takes.
    uint64_t everything = KQDeviceAnswers::addChangeObserver({}, KQQueue::main(),
                                                             [&](const std::string& key) { all.push_back(key); });
    KQDeviceTesting::setAnswer(KQDeviceAnswerUserAssignedDeviceName, "Kitchen phone");
    KQDeviceTesting::setAnswer(KQDeviceAnswerUserAssignedDeviceName, "Kitchen phone");  // no change
    KQDeviceTesting::setAnswer(KQDeviceAnswerProductType, "VP72,11");
    // Observers are called through the main queue, so it has to run before the vectors are
    // checked. Of the three calls above, the second sets an equal value and tells nobody: the name
    // observer hears one change and the other hears two.
    runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"UserAssignedDeviceName"});
    EXPECT_EQ(all, (std::vector<std::string>{"UserAssignedDeviceName", "ProductType"}));

    KQDeviceAnswers::removeChangeObserver(everything);
    // A real change, from VP72,11 to VP73,11, so the count staying at 2 is due to the removal and
    // not to an equal value.
    KQDeviceTesting::setAnswer(KQDeviceAnswerProductType, "VP73,11");
    runUntilIdle();
    EXPECT_EQ(all.size(), 2u);
    // Without a queue to call on, the observer is refused and 0 comes back in place of an
    // identifier.
    EXPECT_EQ(KQDeviceAnswers::addChangeObserver({}, nullptr, [](const std::string&) {}), 0u);
}

TEST_F(DeviceAnswersFileTest, SystemVersionComesFromItsFileOrTheTestFace) {
    // The product version (18.2) and the marketing version (18.2.1) differ on purpose, so that
    // reading one key for the other is noticed.
    writeFile("/etc/system-version.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>ProductVersion</key><string>18.2</string><key>MarketingVersion</key><string>18.2.1</string>"
              "<key>OSRelease</key><string>24.2.0</string></dict></plist>");
    EXPECT_EQ(KQSystemVersion::productVersion(), "18.2");
    EXPECT_EQ(KQSystemVersion::copySystemVersionDictionary().get(KQSystemVersionMarketingVersionKey), KQValue("18.2.1"));
    EXPECT_EQ(KQSystemVersion::osRelease(), "24.2.0");

    // An empty dictionary is an override too: it hides the file, so the product version becomes
    // empty, while the OS release still finds another source.
    KQDeviceTesting::setSystemVersion({});
    EXPECT_EQ(KQSystemVersion::productVersion(), "");
    EXPECT_FALSE(KQSystemVersion::osRelease().empty());  // the running kernel's

    EXPECT_NE(KQCellularPlanManager::sharedManager(), nullptr);
    EXPECT_EQ(KQCellularPlanManager::sharedManager(), KQCellularPlanManager::sharedManager());
}

} // namespace
