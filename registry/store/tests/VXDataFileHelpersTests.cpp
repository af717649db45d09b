#include "registry/store/VXDataFileHelpers.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"

#include <gtest/gtest.h>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/store/VXDaemonDevice.h"
#include "registry/store/VXDataFile.h"

// Stand-ins for the archivable classes of the libraries that link the store:
// same class names, so the store finds them the way it finds the real ones.
namespace {

class VXStateMachine : public KQObject, public KQSecureCoding, public VXMigratableStateMachine {
    KQ_CLASS(VXStateMachine, KQObject)

public:
    static std::shared_ptr<VXStateMachine> init(std::string stateName = "paired") {
        auto machine = std::shared_ptr<VXStateMachine>(new VXStateMachine());
        machine->stateName = std::move(stateName);
        return machine;
    }
    static std::shared_ptr<VXStateMachine> initWithCoder(KQCoder& coder) {
        auto machine = init(coder.decodeObjectOfClassForKey(KQValueClasses::string(), "state").stringValue());
        KQValue id = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "deviceID");
        if (id.isUUID()) machine->deviceID = id.uuidValue();
        return machine;
    }
    void encodeWithCoder(KQCoder& coder) const override {
        if (throwOnEncode) throw KQException("TestEncodeException", "cannot encode");
        coder.encodeObjectForKey(KQValue(stateName), "state");
        if (deviceID) coder.encodeObjectForKey(KQValue(*deviceID), "deviceID");
    }
    void setStateDeviceID(const KQUUID& pairingID) override { deviceID = pairingID; }

    std::string stateName;
    std::optional<KQUUID> deviceID;
    bool throwOnEncode = false;

protected:
    VXStateMachine() = default;
};
KQ_REGISTER_SECURE_CODING(VXStateMachine)

class KWRoutingSlip : public KQObject, public KQSecureCoding {
    KQ_CLASS(KWRoutingSlip, KQObject)

public:
    static std::shared_ptr<KWRoutingSlip> init(std::string name) {
        auto slip = std::shared_ptr<KWRoutingSlip>(new KWRoutingSlip());
        slip->name = std::move(name);
        return slip;
    }
    static std::shared_ptr<KWRoutingSlip> initWithCoder(KQCoder& coder) {
        return init(coder.decodeObjectOfClassForKey(KQValueClasses::string(), "name").stringValue());
    }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey(KQValue(name), "name"); }
    std::string name;

protected:
    KWRoutingSlip() = default;
};
KQ_REGISTER_SECURE_CODING(KWRoutingSlip)

// Moves its database the way the real manager does: only with steps queued,
// keeping the old path when the move fails.
class VXRecoveryManager : public KQObject, public KQSecureCoding, public VXMigratableRecoveryManager {
    KQ_CLASS(VXRecoveryManager, KQObject)

public:
    static std::shared_ptr<VXRecoveryManager> init(int64_t steps, bool quickSwitchSteps) {
        auto manager = std::shared_ptr<VXRecoveryManager>(new VXRecoveryManager());
        manager->steps = steps;
        manager->quickSwitchSteps = quickSwitchSteps;
        return manager;
    }
    static std::shared_ptr<VXRecoveryManager> initWithCoder(KQCoder& coder) {
        return init(coder.decodeInt64ForKey("steps"), coder.decodeBoolForKey("qs"));
    }
    void encodeWithCoder(KQCoder& coder) const override {
        coder.encodeInt64ForKey(steps, "steps");
        coder.encodeBoolForKey(quickSwitchSteps, "qs");
    }
    void adoptStatePath(const std::string& statePath, const std::optional<KQUUID>& id) override {
        path = statePath;
        deviceID = id;
    }
    bool shouldMigrateRecoveryManagerQS() override { return quickSwitchSteps; }
    void migrateRecoveryManagerQSWithBTUUID(const KQUUID& uuid) override { migratedWith = uuid; }
    void setRecoveryStepsPath(const std::string& newPath) override {
        if (newPath == path || steps == 0) return;
        if (KQFileManager::defaultManager()->moveItemAtPath(path, newPath, nullptr)) path = newPath;
    }

    int64_t steps = 0;
    bool quickSwitchSteps = false;
    std::string path;
    std::optional<KQUUID> deviceID;
    std::optional<KQUUID> migratedWith;

protected:
    VXRecoveryManager() = default;
};
KQ_REGISTER_SECURE_CODING(VXRecoveryManager)

// Not allowed in any slot.
class ForeignRecord : public KQObject, public KQSecureCoding {
    KQ_CLASS(ForeignRecord, KQObject)

public:
    static std::shared_ptr<ForeignRecord> init() { return std::shared_ptr<ForeignRecord>(new ForeignRecord()); }
    static std::shared_ptr<ForeignRecord> initWithCoder(KQCoder&) { return init(); }
    void encodeWithCoder(KQCoder&) const override {}

protected:
    ForeignRecord() = default;
};
KQ_REGISTER_SECURE_CODING(ForeignRecord)

// Plain object: the archiver cannot encode it.
class UnarchivableRecord : public KQObject {
    KQ_CLASS(UnarchivableRecord, KQObject)

public:
    static std::shared_ptr<UnarchivableRecord> init() { return std::shared_ptr<UnarchivableRecord>(new UnarchivableRecord()); }

protected:
    UnarchivableRecord() = default;
};

const KQUUID kWatch = KQUUID::initWithUUIDString("11111111-2222-3333-4444-555555555555").value();
const KQUUID kBluetooth = KQUUID::initWithUUIDString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE").value();

class VXDataFileHelpersTest : public KQTestEnvironment {
protected:
    std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }
    bool exists(const std::string& path) { return files()->fileExistsAtPath(path); }
    void write(const std::string& path, const KQData& data) {
        files()->createDirectoryAtPath(VXDataFilePaths::pathToVeskaRegistryStateDirectory(), true, {}, nullptr);
        ASSERT_TRUE(files()->writeData(data, path));
    }
    void writeArchive(const std::string& path, const KQValue& root) {
        auto data = KQKeyedArchiver::archivedDataWithRootObject(root);
        ASSERT_TRUE(data);
        write(path, *data);
    }
    std::vector<std::string> errorLines() {
        std::vector<std::string> lines;
        for (const auto& line : log().linesAtLevel(KQLogLevel::Error)) lines.push_back(line.publicText);
        return lines;
    }
    std::string slot(const std::optional<KQUUID>& id) {
        return VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(id);
    }

    // A legacy device of the single-watch layout.
    static std::shared_ptr<VXDaemonDevice> legacyDevice(bool withPairingID = true) {
        KQDictionary properties{{VXDevicePropertyName, "Watch"},
                                {VXDevicePropertyBluetoothIdentifier, kBluetooth},
                                {"secretSauce", "hidden"}};
        if (withPairingID) properties.set(VXDevicePropertyPairingID, kWatch);
        return VXDaemonDevice::initWithProperties(properties);
    }
    void writeLegacyFile(KQDictionary paired, KQDictionary discovered = {}) {
        auto file = VXDataFile::init();
        file->setPairedDevices(std::move(paired));
        file->setDiscoveredDevices(std::move(discovered));
        file->setStateMachine(VXStateMachine::init("paired"));
        file->setSystemBuildVersion("14A100");
        writeArchive(VXDataFilePaths::_pathToDevicePropertiesFile(), KQValue(file));
    }
    void writeLegacyRecovery(int64_t steps, bool quickSwitch) {
        writeArchive(VXDataFilePaths::_pathToRecoveryStateFile(), KQValue(VXRecoveryManager::init(steps, quickSwitch)));
    }
    std::shared_ptr<VXDeviceCollectionHistory> savedHistory() { return VXDataFileHistoryHelpers::unarchiveDeviceHistory(); }
};

TEST_F(VXDataFileHelpersTest, SlotsRoundTripPerPairingIDAndDeleteRemovesOnlyTheirOwnFile) {
    auto active = VXStateMachine::init("switching");
    auto parked = VXStateMachine::init("paired");
    ASSERT_TRUE(VXDataFileHelpers::archiveStateMachine(std::nullopt, active));
    ASSERT_TRUE(VXDataFileHelpers::archiveStateMachine(kWatch, parked));
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(slot(kWatch)), "none");

    auto loadedActive = kq::as<VXStateMachine>(VXDataFileHelpers::unarchiveStateMachine(std::nullopt));
    auto loadedParked = kq::as<VXStateMachine>(VXDataFileHelpers::unarchiveStateMachine(kWatch));
    ASSERT_TRUE(loadedActive && loadedParked);
    EXPECT_EQ(loadedActive->stateName, "switching");
    EXPECT_EQ(loadedParked->stateName, "paired");

    VXDataFileHelpers::deleteStateMachine(kWatch);
    EXPECT_FALSE(exists(slot(kWatch)));
    EXPECT_TRUE(exists(slot(std::nullopt)));
    VXDataFileHelpers::deleteStateMachine(kWatch);  // a missing slot is no failure
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(VXDataFileHelpersTest, EverySaveFailureIsALogLineAndNo) {
    const std::string path = slot(kWatch);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<KQObject>()> machine;
        std::function<void()> inject;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"throwing encoder",
         [] {
             auto machine = VXStateMachine::init();
             machine->throwOnEncode = true;
             return machine;
         },
         [] {}, "Failure saving active state machine file " + path + ": Archiver threw exception cannot encode."},
        {"nothing encoded", [] { return UnarchivableRecord::init(); }, [] {},
         "Failure saving active state machine file " + path + ": Archiver returned \"nil\""},
        {"write fails", [] { return VXStateMachine::init(); },
         [] { KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC); },
         "Failure saving active state machine file " + path + ": writeToFile returned \"NO\" "},
    };
    for (const auto& c : cases) {
        log().clear();
        c.inject();
        EXPECT_FALSE(VXDataFileHelpers::archiveStateMachine(kWatch, c.machine())) << c.name;
        auto lines = errorLines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << c.name << ": " << lines[0];
        EXPECT_FALSE(exists(path)) << c.name;
    }
}

TEST_F(VXDataFileHelpersTest, EveryLoadFailureIsALogLineAndNil) {
    const std::string path = slot(std::nullopt);
    auto good = KQKeyedArchiver::archivedDataWithRootObject(KQValue(VXStateMachine::init()));
    auto foreign = KQKeyedArchiver::archivedDataWithRootObject(KQValue(ForeignRecord::init()));
    ASSERT_TRUE(good && foreign);
    struct Case {
        const char* name;
        std::optional<KQData> contents;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt,
         "Failure loading active state machine file " + path + ": Archiver returned \"nil\" error: "},
        {"foreign class", *foreign, "Failure loading active state machine file " + path + ": Archiver threw exception "},
        {"truncated", KQData(good->begin(), good->begin() + good->size() / 2),
         "Failure loading active state machine file " + path + ": Archiver threw exception "},
    };
    for (const auto& c : cases) {
        log().clear();
        files()->removeItemAtPath(path, nullptr);
        if (c.contents) write(path, *c.contents);
        EXPECT_FALSE(VXDataFileHelpers::unarchiveStateMachine(std::nullopt)) << c.name;
        auto lines = errorLines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << c.name << ": " << lines[0];
    }
}

TEST_F(VXDataFileHelpersTest, NoLegacyFilesMigratesNothing) {
    EXPECT_TRUE(VXDataFileHelpers::migrateFromPreQuickSwitch());
    EXPECT_TRUE(log().containsLine("Data migrator ran with success=YES"));
    EXPECT_FALSE(VXDataFileHelpers::isWaitingForSecureMigration());
    EXPECT_FALSE(exists(VXDataFilePaths::pathToVeskaRegistryHistoryFile()));
    EXPECT_FALSE(exists(slot(std::nullopt)));
}

TEST_F(VXDataFileHelpersTest, LegacyDeviceMovesIntoHistorySlotsAndItsRecoveryDatabase) {
    writeLegacyFile({{kBluetooth, legacyDevice()}});
    writeLegacyRecovery(2, true);
    ASSERT_TRUE(VXDataFileHelpers::migrateFromPreQuickSwitch());

    auto history = savedHistory();
    ASSERT_TRUE(history);
    auto device = history->deviceCollection()->objectForKeyedSubscript(kWatch);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isActive());
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyName), KQValue("Watch"));
    // No secure store in this step: the secure file brings those later.
    EXPECT_TRUE(device->valueForProperty("secretSauce").isNil());
    EXPECT_EQ(log().count("Dropping unexpected secure property"), 1u);
    EXPECT_TRUE(log().contains("Dropping unexpected secure property secretSauce"));
    // Property sets stay private in the log.
    for (const auto& line : log().lines()) {
        if (line.fullText.rfind("Read from legacy file:", 0) == 0 || line.fullText.rfind("Importing properties", 0) == 0) {
            EXPECT_EQ(line.publicText.find("Watch"), std::string::npos) << line.publicText;
        }
    }

    for (const auto& id : {std::optional<KQUUID>(kWatch), std::optional<KQUUID>()}) {
        auto machine = kq::as<VXStateMachine>(VXDataFileHelpers::unarchiveStateMachine(id));
        ASSERT_TRUE(machine);
        EXPECT_EQ(machine->deviceID, kWatch);
    }
    EXPECT_FALSE(exists(VXDataFilePaths::_pathToDevicePropertiesFile()));
    EXPECT_FALSE(exists(VXDataFilePaths::_pathToRecoveryStateFile()));
    EXPECT_TRUE(exists(VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(kWatch)));
    EXPECT_TRUE(log().contains("migrating the recovery manager, with btUUID " + kBluetooth.UUIDString()));
}

TEST_F(VXDataFileHelpersTest, LegacyFileShapesThatMigrateWithoutAWatch) {
    struct Case {
        const char* name;
        KQDictionary paired;
        KQDictionary discovered;
        bool expectDevice;
    };
    const std::vector<Case> cases = {
        {"both lists empty", {}, {}, false},
        {"paired device without pairing ID", {{kBluetooth, legacyDevice(false)}}, {}, false},
        {"only a discovered device", {}, {{kBluetooth, legacyDevice()}}, true},
    };
    for (const auto& c : cases) {
        files()->removeItemAtPath(VXDataFilePaths::pathToVeskaRegistryStateDirectory(), nullptr);
        writeLegacyFile(c.paired, c.discovered);
        writeLegacyRecovery(1, true);
        EXPECT_TRUE(VXDataFileHelpers::migrateFromPreQuickSwitch()) << c.name;
        auto history = savedHistory();
        ASSERT_TRUE(history) << c.name;
        EXPECT_EQ(history->deviceCollection()->count(), c.expectDevice ? 1u : 0u) << c.name;
        EXPECT_EQ(exists(slot(std::nullopt)), c.expectDevice) << c.name;
        EXPECT_FALSE(exists(VXDataFilePaths::_pathToDevicePropertiesFile())) << c.name;
        // Without a watch the recovery database is not touched.
        EXPECT_EQ(exists(VXDataFilePaths::_pathToRecoveryStateFile()), !c.expectDevice) << c.name;
    }
}

TEST_F(VXDataFileHelpersTest, LegacyFileThatCannotBeMigratedStays) {
    const std::string legacy = VXDataFilePaths::_pathToDevicePropertiesFile();
    // Raises: a foreign class where the record belongs.
    writeArchive(legacy, KQValue(ForeignRecord::init()));
    EXPECT_FALSE(VXDataFileHelpers::migrateFromPreQuickSwitch());
    EXPECT_TRUE(exists(legacy));
    EXPECT_EQ(errorLines().size(), 1u);
    EXPECT_TRUE(log().containsLine("Data migrator ran with success=NO"));

    // Decodes to nothing: success, and the file stays.
    writeArchive(legacy, KQValue());
    EXPECT_TRUE(VXDataFileHelpers::migrateFromPreQuickSwitch());
    EXPECT_TRUE(exists(legacy));

    // A slot that cannot be written stops before the history.
    writeLegacyFile({{kBluetooth, legacyDevice()}});
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, EACCES);
    EXPECT_FALSE(VXDataFileHelpers::migrateFromPreQuickSwitch());
    EXPECT_TRUE(exists(legacy));
    EXPECT_FALSE(exists(VXDataFilePaths::pathToVeskaRegistryHistoryFile()));
}

TEST_F(VXDataFileHelpersTest, FailedRecoveryMoveIsRetriedAtTheNextStart) {
    writeLegacyFile({{kBluetooth, legacyDevice()}});
    writeLegacyRecovery(3, true);
    KQFileManagerTesting::failNextCallsWithErrno("moveItemAtPath", 1, EIO);
    EXPECT_FALSE(VXDataFileHelpers::migrateFromPreQuickSwitch());
    EXPECT_FALSE(exists(VXDataFilePaths::_pathToDevicePropertiesFile()));
    EXPECT_TRUE(exists(VXDataFilePaths::_pathToRecoveryStateFile()));

    // Next start: the legacy file is gone, the database is not.
    EXPECT_TRUE(VXDataFileHelpers::migrateFromPreQuickSwitch());
    EXPECT_FALSE(exists(VXDataFilePaths::_pathToRecoveryStateFile()));
    EXPECT_TRUE(exists(VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(kWatch)));
    EXPECT_TRUE(log().contains("migrating the recovery manager, with btUUID " + kBluetooth.UUIDString()));
}

TEST_F(VXDataFileHelpersTest, SecureMigrationImportsMatchingDevicesAndAlwaysSavesBothStores) {
    auto history = VXDeviceCollectionHistory::init();
    history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(
        kWatch, {{VXDevicePropertyBluetoothIdentifier, VXDevicePropertyDiffType::setValue(KQValue(kBluetooth))}},
        VXDiffChangeType::Update));
    auto secure = VXSecureDevicePropertyStore::init();
    const std::string legacy = VXDataFilePaths::_pathToSecureDevicePropertiesFile();

    for (bool matching : {false, true}) {
        auto file = VXSecureDataFile::init();
        KQUUID key = matching ? kBluetooth : KQUUID::UUID();
        file->setPairedDevices({{key, legacyDevice()}});
        writeArchive(legacy, KQValue(file));
        ASSERT_TRUE(VXDataFileHelpers::isWaitingForSecureMigration());
        EXPECT_TRUE(VXDataFileHelpers::migrateFromPreQuickSwitchSecure(history, secure)) << matching;
        EXPECT_FALSE(exists(legacy)) << matching;
        EXPECT_TRUE(exists(VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile())) << matching;
        EXPECT_EQ(secure->count(), matching ? 1u : 0u);
    }
    auto device = history->deviceCollection()->objectForKeyedSubscript(kWatch);
    EXPECT_EQ(secure->resolve(device->valueForProperty("secretSauce")), KQValue("hidden"));
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyName), KQValue("Watch"));
}

TEST_F(VXDataFileHelpersTest, RoutingSlipRoundTripsAndRemovingAMissingOneFails) {
    ASSERT_TRUE(VXDataFileHistoryHelpersMigration::archiveMigrationRoutingSlip(KWRoutingSlip::init("migration")));
    auto slip = kq::as<KWRoutingSlip>(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
    ASSERT_TRUE(slip);
    EXPECT_EQ(slip->name, "migration");
    EXPECT_TRUE(VXDataFileHistoryHelpersMigration::removeMigrationRoutingSlip());
    EXPECT_TRUE(errorLines().empty());

    const std::string path = VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip();
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::removeMigrationRoutingSlip());
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines()[0].rfind("Failure removing migration routing slip file " + path + ": Error ", 0), 0u);
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
    EXPECT_TRUE(log().containsLine("Failure loading migration routing slip file " + path + ": Unarchiver returned nil."));
}

TEST_F(VXDataFileHelpersTest, ClassAMarkerHasItsBytesAndCompleteProtectionAndIsWrittenOnce) {
    const std::string path = VXDataFilePaths::pathToVeskaRegistryClassAFile();
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::hasClassAFile());
    EXPECT_TRUE(log().containsLine("Class A file NOT found!"));
    EXPECT_TRUE(VXDataFileHistoryHelpersMigration::createClassAFile());
    auto contents = files()->contentsAtPath(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(std::string(contents->begin(), contents->end()), "Class A file\n");
    EXPECT_EQ(contents->size(), 13u);
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(path), "complete");

    // Any write now would fail: the second call must not write.
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, EACCES);
    EXPECT_TRUE(VXDataFileHistoryHelpersMigration::createClassAFile());
    EXPECT_EQ(KQFileManagerTesting::pendingFailures("writeData"), 1);
    EXPECT_TRUE(log().containsLine("createClassAFile: File already exists"));
    EXPECT_TRUE(VXDataFileHistoryHelpersMigration::hasClassAFile());
    EXPECT_TRUE(log().containsLine("Class A file found!"));
}

}  // namespace
