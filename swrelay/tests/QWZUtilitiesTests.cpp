#include "platform/kits/softwareupdate/QWZUtilities.h"

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZDownload.h"

namespace {

class QWZUtilitiesTests : public KQTestEnvironment {};

TEST_F(QWZUtilitiesTests, CreateErrorFillsOnlyWhatItIsGiven) {
    auto plain = QWZCreateError(QWZErrorDomain, 2, nullptr);
    EXPECT_EQ(plain->domain(), "QWZError");
    EXPECT_EQ(plain->code(), 2);
    EXPECT_TRUE(plain->userInfo().empty());
    EXPECT_TRUE(QWZCreateError(QWZErrorDomain, 2, nullptr, nullptr)->userInfo().empty());

    auto cause = KQError::make("Cause", 7);
    auto full = QWZCreateError(QWZErrorDomain, 1, cause, "No handler for message type '%@'", std::string("Scan"));
    EXPECT_EQ(full->localizedDescription(), "No handler for message type 'Scan'");
    ASSERT_TRUE(full->underlyingError());
    EXPECT_TRUE(full->underlyingError()->is("Cause", 7));
    EXPECT_EQ(full->userInfo().count(), 2u);
}

TEST_F(QWZUtilitiesTests, ArchivedObjectsReadBackOnlyAsTheirClass) {
    auto descriptor = QWZDescriptor::init();
    descriptor->setProductVersion("4.1");
    KQDictionary message{{"Descriptor", QWZArchivedDataForObject(KQValue(std::static_pointer_cast<KQObject>(descriptor)))},
                         {"Download", QWZArchivedDataForObject(KQValue(std::static_pointer_cast<KQObject>(QWZDownload::init())))},
                         {"Nothing", QWZArchivedDataForObject(KQValue())},
                         {"Garbage", KQData{1, 2, 3}},
                         {"Text", "not data"}};
    EXPECT_TRUE(message.get("Nothing").isNull());

    auto back = QWZUnarchivedObjectForKey<QWZDescriptor>(message, "Descriptor");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->productVersion(), "4.1");
    for (const char* key : {"Download", "Nothing", "Garbage", "Text", "Absent"})
        EXPECT_FALSE(QWZUnarchivedObjectForKey<QWZDescriptor>(message, key)) << key;

    // Plain values decode under their value class, and only under it.
    KQDictionary lockState{{"CompanionLockState", QWZArchivedDataForObject(KQValue(int64_t{2}))}};
    EXPECT_EQ(QWZUnarchivedObjectForKey(lockState, "CompanionLockState", KQValueClasses::number()).integerValue(), 2);
    EXPECT_TRUE(QWZUnarchivedObjectForKey(lockState, "CompanionLockState", KQValueClasses::string()).isNil());
}

TEST_F(QWZUtilitiesTests, ActivePairedDeviceIsTheFirstActiveInRegistryOrder) {
    auto registry = VXTestRegistry::init();
    VXTestRegistryDevice inactive;
    inactive.name = "Inactive";
    inactive.active = false;
    registry->addDevice(inactive);
    KQUUID first = registry->addDevice("First");
    KQUUID second = registry->addDevice("Second");
    registry->startListening();
    EXPECT_EQ(QWZActivePairedDevice()->pairingID(), second);

    // Two devices marked active: registry order decides.
    registry->setProperty(first, VXDevicePropertyIsActive, true);
    auto active = QWZActivePairedDevice();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->pairingID(), first);

    registry->setActiveDevice(std::nullopt);
    EXPECT_FALSE(QWZActivePairedDevice());
}

TEST_F(QWZUtilitiesTests, AnActiveWatchCountsBeforeItsPairingIsDone) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice(VXTestRegistryDevice{.name = "Setting up", .paired = false});
    KQUUID second = registry->addDevice("Paired");
    registry->startListening();
    registry->setProperty(first, VXDevicePropertyIsActive, true);
    registry->setProperty(second, VXDevicePropertyIsActive, true);
    auto active = QWZActivePairedDevice();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->pairingID(), first);
}

TEST_F(QWZUtilitiesTests, NameTablesKeepTheirSpellings) {
    struct Case {
        const char* (*table)(int64_t);
        int64_t value;
        const char* name;
    };
    for (const auto& c : {Case{QWZCancelDownloadResultName, 0, "Cancel Success"},
                          Case{QWZCancelDownloadResultName, 3, "Nothing Downloading"},
                          Case{QWZCancelDownloadResultName, 6, "Not Applicable"},
                          Case{QWZCancelDownloadResultName, 7, "Unknown"},
                          Case{QWZPurgeResultName, 3, "Asset Donesn't Exist"},
                          Case{QWZPurgeResultName, 4, "Couldn't Purge"},
                          Case{QWZPurgeResultName, 7, "Not Applicable"},
                          Case{QWZPurgeResultName, -1, "Unknown"},
                          Case{QWZUserInstallRequestTypeName, 0, "QWZUserInstallRequestTypeNone"},
                          Case{QWZUserInstallRequestTypeName, 2, "QWZUserInstallRequestTypeTonight"},
                          Case{QWZUserInstallRequestTypeName, 3, "unknown"},
                          Case{QWZManagerStateName, 1, "Idle"},
                          Case{QWZManagerStateName, 10, "UpdateInstalled"},
                          Case{QWZManagerStateName, 0, "Unknown"},
                          Case{QWZManagerStateName, 11, "Unknown"}})
        EXPECT_STREQ(c.table(c.value), c.name) << c.value;
}

TEST_F(QWZUtilitiesTests, RedactionHidesSecretsAndArchivesOnly) {
    KQDictionary message{{"MessageType", "CreateUnlockStash"},
                         {"Passcode", "123456"},
                         {"SsoToken", KQData{9, 9}},
                         {"Descriptor", KQData{1, 2, 3}},
                         {"ManagerState", int64_t{10}}};
    auto redacted = QWZRedactedMessage(message);
    EXPECT_EQ(redacted.get("MessageType").stringValue(), "CreateUnlockStash");
    EXPECT_EQ(redacted.get("Passcode").stringValue(), "<redacted>");
    EXPECT_EQ(redacted.get("SsoToken").stringValue(), "<redacted>");
    EXPECT_EQ(redacted.get("Descriptor").stringValue(), "<3 bytes>");
    EXPECT_EQ(redacted.get("ManagerState").integerValue(), 10);
}

}  // namespace
