/*
 * Checks the registry's supporting pieces one at a time: file paths, pairing errors, compatibility
 * versions, lookup of secure properties, the companion seed, hashing and archiving. The tests do
 * not build on one another; they share the fixture's environment and the device ID kA. Where a
 * value must survive, a second read or an archive round trip is compared with the original, and
 * where a fallback exists, a listed case is tested beside an unlisted one.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/archive/KQBoxedValue.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXMagicSwitchHelper.h"
#include "platform/kits/registry/VXSHA256.h"
#include "platform/kits/registry/VXValueAdditions.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistry.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

const KQUUID kA = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000A");

class VXRegistrySupportTests : public KQTestEnvironment {};

TEST_F(VXRegistrySupportTests, EveryDataFilePathIsDistinctAndUnderTheStateRoot) {
    const std::string state = root() + "/var/owner/Library/DeviceRegistry.state";
    EXPECT_EQ(VXDataFilePaths::pathToVeskaRegistryStateDirectory(), state);
    EXPECT_EQ(VXDataFilePaths::_pathToVeskaRegistryStateDirectory(), state);
    // The state machine and recovery manager files are listed both without an ID and with kA,
    // since those forms must not share a path. A duplicate would shrink the set below, so its size
    // would differ from the list's.
    const std::vector<std::string> paths = {
        VXDataFilePaths::pathToVeskaRegistryHistoryFile(),
        VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile(),
        VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(std::nullopt),
        VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(kA),
        VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(std::nullopt),
        VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(kA),
        VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip(),
        VXDataFilePaths::pathToVeskaRegistryClassAFile(),
        VXDataFilePaths::_pathToDevicePropertiesFile(),
        VXDataFilePaths::_pathToSecureDevicePropertiesFile(),
        VXDataFilePaths::_pathToRecoveryStateFile(),
    };
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
    // With position 0, rfind can match only at the start, so 0 means the path begins with the
    // prefix. The slash keeps out a sibling whose name merely starts with the same text.
    for (const auto& path : paths) EXPECT_EQ(path.rfind(state + "/", 0), 0u) << path;
    EXPECT_NE(VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(kA).find(kA.UUIDString()), std::string::npos);

    // The unpair trigger's directory is its own, since it is removed as a whole.
    const std::string trigger = VXDataFilePaths::_pathToUnpairTriggerFile();
    const std::string triggerDirectory = VXDataFilePaths::_pathToVeskaRegistryUnpairTriggerFileDirectory();
    EXPECT_EQ(trigger.rfind(triggerDirectory + "/", 0), 0u);
    EXPECT_NE(triggerDirectory.rfind(state, 0), 0u);
    EXPECT_EQ(VXDataFilePaths::pathToPairingDataStore(kA),
              root() + "/var/owner/Library/DeviceRegistry/" + kA.UUIDString());
}

TEST_F(VXRegistrySupportTests, PairingErrorsCarryDomainCodeAndName) {
    struct Case {
        int64_t code;
        const char* name;
    };
    // Known codes give their name; the gaps 17 and 20, the high 99 and the negative -1 fall back
    // to missingError followed by the number. Code 0 yields an error object like the rest, so it
    // does not stand for success.
    for (const auto& c : {Case{0, "qipcError"}, Case{5, "internalError"}, Case{8, "lostQIPCError"},
                          Case{34, "switchFailedDueToActiveAssertion"}, Case{36, "pairedDeviceNotCompatibleWithQuickSwitch"},
                          Case{17, "missingError17"}, Case{20, "missingError20"}, Case{99, "missingError99"},
                          Case{-1, "missingError-1"}}) {
        KQErrorRef error = vxGetPairingError(c.code);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), "com.orvane.veskaregistry.pairingerror");
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(VXPairingErrorCodeName(c.code), c.name);
        EXPECT_NE(error->localizedDescription().find(c.name), std::string::npos) << c.code;
    }
}

TEST_F(VXRegistrySupportTests, SystemVersionsHaveBuiltInRangeAndPerChipMinimums) {
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    EXPECT_EQ(versions, VXPairingCompatibilityVersionInfo::systemVersions());
    EXPECT_EQ(versions->minPairingCompatibilityVersion(), 10);
    EXPECT_EQ(versions->maxPairingCompatibilityVersion(), 11);
    EXPECT_EQ(versions->minQuickSwitchPairingCompatibilityVersion(), 6);
    // Chip 0x1002 has a quick switch minimum of 7, above the general 6, while chip 0x1006 gets the
    // general value.
    EXPECT_EQ(versions->minQuickSwitchPairingCompatibilityVersionForChipID(0x1002), 7);
    EXPECT_EQ(versions->minQuickSwitchPairingCompatibilityVersionForChipID(0x1006), 6);
    EXPECT_EQ(versions->minPairingCompatibilityVersionForChipID(0x1006), 10);
    EXPECT_FALSE(versions->isOverrideActive());
    EXPECT_EQ(versions->pairingCompatibilityVersion(), 11);
    // Until this call the version equals the maximum, 11. Zero lies below the minimum of 10 and is
    // still returned as set, so the setter does not clamp and 0 does not mean unset.
    versions->setPairingCompatibilityVersion(0);
    EXPECT_EQ(versions->pairingCompatibilityVersion(), 0);
}

// An override outranks the per-chip minimum: 0x1002 gets 3 here where the built-in value is 7. The
// keys count separately, so the unusable minPairingCompatibilityVersion leaves its built-in 10 in
// force while the other two apply.
TEST_F(VXRegistrySupportTests, PreferenceOverridesReplaceTheValueForEveryChip) {
    auto prefs = KQPreferences::sharedInstance();
    ASSERT_TRUE(prefs->setValueForKey("com.orvane.VeskaRegistry", "minQuickSwitchPairingCompatibilityVersion", 3));
    ASSERT_TRUE(prefs->setValueForKey("com.orvane.VeskaRegistry", "maxPairingCompatibilityVersion", 14));
    // Not a number: ignored.
    ASSERT_TRUE(prefs->setValueForKey("com.orvane.VeskaRegistry", "minPairingCompatibilityVersion", "eight"));
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    EXPECT_TRUE(versions->isOverrideActive());
    EXPECT_EQ(versions->maxPairingCompatibilityVersion(), 14);
    EXPECT_EQ(versions->minQuickSwitchPairingCompatibilityVersionForChipID(0x1002), 3);
    EXPECT_EQ(versions->minQuickSwitchPairingCompatibilityVersionForChipID(0x1006), 3);
    EXPECT_EQ(versions->minPairingCompatibilityVersionForChipID(0x1002), 10);
}

TEST_F(VXRegistrySupportTests, ReferencedSecurePropertiesAreThoseTheDiffCarries) {
    auto store = VXSecureDevicePropertyStore::init();
    auto serial = store->storeSecureProperty("SERIAL");
    // Stored but absent from the diff, so the count of 1 below shows that the lookup filters and
    // does not return the whole store. The plain name and the removed color add nothing either.
    auto other = store->storeSecureProperty("OTHER");
    auto diff = VXDeviceCollectionDiff::initWithDevice(
        kA,
        {{VXDevicePropertySerialNumber, VXDevicePropertyDiffType::setValue(KQValue(serial))},
         {VXDevicePropertyName, VXDevicePropertyDiffType::setValue("W")},
         {VXDevicePropertyColor, VXDevicePropertyDiffType::remove()}},
        VXDiffChangeType::Add);
    KQDictionary referenced = VXRegistry::getReferencedSecureProperties(store.get(), *diff);
    ASSERT_EQ(referenced.count(), 1u);
    EXPECT_EQ(referenced.get(KQValue(serial)), KQValue("SERIAL"));
    EXPECT_TRUE(VXRegistry::getReferencedSecureProperties(nullptr, *diff).empty());
    (void)other;
}

TEST_F(VXRegistrySupportTests, CompanionSeedIsKeptUntilCleared) {
    // The first call makes the seed, and a repeated call returns the same 32 bytes. After
    // clearing, the next call makes a different one, so the old seed can't be had back from the
    // helper.
    KQValue seed = VXMagicSwitchHelper::companionSeed();
    ASSERT_TRUE(seed.isData());
    EXPECT_EQ(seed.dataValue().size(), 32u);
    EXPECT_EQ(VXMagicSwitchHelper::companionSeed(), seed);
    VXMagicSwitchHelper::clearCompanionSeed();
    KQValue fresh = VXMagicSwitchHelper::companionSeed();
    EXPECT_EQ(fresh.dataValue().size(), 32u);
    EXPECT_NE(fresh, seed);

    const std::string abc = "abc";
    // Compared with a fixed digest of 32 bytes and not with a second run, so a change that merely
    // stays consistent with itself would fail here.
    EXPECT_EQ(VXSHA256(KQData(abc.begin(), abc.end())),
              (KQData{0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                      0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad}));
}

TEST_F(VXRegistrySupportTests, BoxedSizesCrossArchivesAsPropertyValues) {
    KQValue size = vxValueWithGRSize(390, 844);
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQDictionary{{VXDevicePropertyScreenSize, size}});
    ASSERT_TRUE(data.has_value());
    // The class list has to admit both the dictionary and the boxed size inside it, otherwise
    // decoding would not yield the box.
    KQValue back = KQKeyedUnarchiver::unarchivedObjectOfClasses(VXDevicePropertyValueClasses(), *data);
    auto boxed = back.dictionaryValue().get(VXDevicePropertyScreenSize).objectAs<KQBoxedValue>();
    ASSERT_NE(boxed, nullptr);
    // The encoding names the struct and its two doubles. Equality below goes by content, since the
    // decoded box is a different object.
    EXPECT_EQ(boxed->objCType(), "{GRSize=dd}");
    EXPECT_EQ(boxed->sizeValue(), (std::pair<double, double>{390, 844}));
    EXPECT_EQ(KQValue(boxed), size);
    EXPECT_EQ(boxed->description(), "GRSize: {390, 844}");
}

TEST_F(VXRegistrySupportTests, WatchPairingMetadataCrossesASecureArchiveWithAndWithoutItsFlag) {
    // An optional flag has three states. The unset one must come back unset and not as false, a
    // difference that a plain boolean in the archive would lose.
    for (const std::optional<bool> flag : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        auto metadata =
            VXWatchPairingExtendedMetadata::initWithProductTypeChipIDPostFailsafeObliteration("Wrist67,11", 0x1301, flag);
        auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(metadata), true);
        ASSERT_TRUE(data.has_value());
        // The archive was written with secure coding required, and the reader names the class it
        // expects, so the class must support both sides.
        auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(VXWatchPairingExtendedMetadata::kqClass(), *data)
                        .objectAs<VXWatchPairingExtendedMetadata>();
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(*metadata));
        EXPECT_EQ(back->postFailsafeObliteration(), flag);
        EXPECT_EQ(back->chipID(), 0x1301u);
    }
}

}  // namespace
