#include "registry/devicelink/wire/VXDeviceProperties.h"

namespace {

const std::set<std::string_view>& historyProperties() {
    static const std::set<std::string_view> names{
        VXDevicePropertyPairingID,
        VXDevicePropertyIsPaired,
        VXDevicePropertyIsActive,
        VXDevicePropertyAdvertisedName,
        VXDevicePropertyName,
        VXDevicePropertyColor,
        VXDevicePropertySystemVersion,
        VXDevicePropertyProductType,
        VXDevicePropertyChipID,
        VXDevicePropertyHomeButtonType,
        VXDevicePropertySystemName,
        VXDevicePropertyMarketingProductName,
        VXDevicePropertySystemBuildVersion,
        VXDevicePropertyLocalPairingDataStorePath,
        VXDevicePropertyLocalizedModel,
        VXDevicePropertyRegionCode,
        VXDevicePropertyRegionInfo,
        VXDevicePropertyModelNumber,
        VXDevicePropertyHWModelString,
        VXDevicePropertyScreenSize,
        VXDevicePropertyClass,
        VXDevicePropertyEnclosureColor,
        VXDevicePropertyEnclosureMaterial,
        VXDevicePropertyBuildType,
        VXDevicePropertyDmin,
        VXDevicePropertyDeviceBrand,
        VXDevicePropertyDeviceSubBrand,
        VXDevicePropertyMossleafDevice,
        VXDevicePropertySigningFuse,
        VXDevicePropertyScreenScale,
        VXDevicePropertyPairingCompatibilityVersion,
        VXDevicePropertyMaxPairingCompatibilityVersion,
        VXDevicePropertyMinPairingCompatibilityVersion,
        VXDevicePropertyBluetoothIdentifier,
        VXDevicePropertyDeviceNameString,
        VXDevicePropertyCurrentUserLocale,
        VXDevicePropertyPreferredLanguages,
        VXDevicePropertyPairedDate,
        VXDevicePropertyMarketingVersion,
        VXDevicePropertyMainScreenWidth,
        VXDevicePropertyMainScreenHeight,
        VXDevicePropertyCapabilities,
        VXDevicePropertyIsInternalInstall,
        VXDevicePropertyStatusCode,
        VXDevicePropertyCompatibilityState,
        VXDevicePropertyLastPairingError,
        VXDevicePropertyPairingStatusBluetoothPaired,
        VXDevicePropertyRemoteUnpairingStarted,
        VXDevicePropertyTotalStorage,
        VXDevicePropertyLastActiveDate,
        VXDevicePropertyLastInactiveDate,
        VXDevicePropertyRegulatoryModelNumber,
        VXDevicePropertyAdvertisingIdentifierSeed,
        VXDevicePropertyRSSI,
        VXDevicePropertyPairedDeviceCount,
        VXDevicePropertyBasebandRegionSKURadioTechnology,
        VXDevicePropertyWifiAntennaSKUVersion,
        VXDevicePropertyHasSEP,
        VXDevicePropertyHasSecureElement,
        VXDevicePropertyDeviceCoverGlassColor,
        VXDevicePropertyDeviceHousingColor,
        VXDevicePropertyDeviceBackingColor,
        VXDevicePropertyIsArchived,
        VXDevicePropertyMigrationConsent,
        VXDevicePropertyMigrationConsentDate,
        VXDevicePropertyFractionCompleted,
        VXDevicePropertyMigrationCount,
        VXDevicePropertyMigrationKeyRevision,
        VXDevicePropertyCPUType,
        VXDevicePropertyCPUSubType,
        VXDevicePropertyMainScreenClass,
        VXDevicePropertyLastRSSIUpdate,
        VXDevicePropertyKeychainTurnedOff,
    };
    return names;
}

}  // namespace

bool VXIsHistoryDeviceProperty(std::string_view propertyName) { return historyProperties().contains(propertyName); }

std::shared_ptr<const VXClassNameSet> VXClassesForPropertiesWithArray(
    const std::optional<std::vector<std::string>>& extraClasses) {
    static const auto shared = std::make_shared<const VXClassNameSet>(VXClassNameSet{
        VXPropertyClassUUID, VXPropertyClassNumber, VXPropertyClassString, VXPropertyClassDictionary,
        VXPropertyClassDate, VXPropertyClassSet, VXPropertyClassError, VXPropertyClassData,
        VXPropertyClassBoxedValue, VXPropertyClassArray, VXPropertyClassNull});
    if (!extraClasses) return shared;
    auto classes = std::make_shared<VXClassNameSet>(*shared);
    classes->insert(extraClasses->begin(), extraClasses->end());
    return classes;
}
