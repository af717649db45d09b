#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Names of the device properties that the device history keeps in plain form.
// Every other property goes to the secure property store.
inline constexpr const char VXDevicePropertyPairingID[] = "pairingID";
inline constexpr const char VXDevicePropertyIsPaired[] = "isPaired";
inline constexpr const char VXDevicePropertyIsActive[] = "isActive";
inline constexpr const char VXDevicePropertyAdvertisedName[] = "advertisedName";
inline constexpr const char VXDevicePropertyName[] = "name";
inline constexpr const char VXDevicePropertyColor[] = "color";
inline constexpr const char VXDevicePropertySystemVersion[] = "systemVersion";
inline constexpr const char VXDevicePropertyProductType[] = "productType";
inline constexpr const char VXDevicePropertyChipID[] = "chipID";
inline constexpr const char VXDevicePropertyHomeButtonType[] = "homeButtonType";
inline constexpr const char VXDevicePropertySystemName[] = "systemName";
inline constexpr const char VXDevicePropertyMarketingProductName[] = "marketingProductName";
inline constexpr const char VXDevicePropertySystemBuildVersion[] = "systemBuildVersion";
inline constexpr const char VXDevicePropertyLocalPairingDataStorePath[] = "localPairingDataStorePath";
inline constexpr const char VXDevicePropertyLocalizedModel[] = "localizedModel";
inline constexpr const char VXDevicePropertyRegionCode[] = "regionCode";
inline constexpr const char VXDevicePropertyRegionInfo[] = "regionInfo";
inline constexpr const char VXDevicePropertyModelNumber[] = "modelNumber";
inline constexpr const char VXDevicePropertyHWModelString[] = "hwModelString";
inline constexpr const char VXDevicePropertyScreenSize[] = "screenSize";
inline constexpr const char VXDevicePropertyClass[] = "deviceClass";
inline constexpr const char VXDevicePropertyEnclosureColor[] = "enclosureColor";
inline constexpr const char VXDevicePropertyEnclosureMaterial[] = "enclosureMaterial";
inline constexpr const char VXDevicePropertyBuildType[] = "buildType";
inline constexpr const char VXDevicePropertyDmin[] = "dmin";
inline constexpr const char VXDevicePropertyDeviceBrand[] = "deviceBrand";
inline constexpr const char VXDevicePropertyDeviceSubBrand[] = "deviceSubBrand";
inline constexpr const char VXDevicePropertyMossleafDevice[] = "mossleafDevice";
inline constexpr const char VXDevicePropertySigningFuse[] = "signingFuse";
inline constexpr const char VXDevicePropertyScreenScale[] = "screenScale";
inline constexpr const char VXDevicePropertyPairingCompatibilityVersion[] = "pairingCompatibilityVersion";
inline constexpr const char VXDevicePropertyMaxPairingCompatibilityVersion[] = "maxPairingCompatibilityVersion";
inline constexpr const char VXDevicePropertyMinPairingCompatibilityVersion[] = "minPairingCompatibilityVersion";
inline constexpr const char VXDevicePropertyBluetoothIdentifier[] = "bluetoothIdentifier";
inline constexpr const char VXDevicePropertyDeviceNameString[] = "deviceNameString";
inline constexpr const char VXDevicePropertyCurrentUserLocale[] = "currentUserLocale";
inline constexpr const char VXDevicePropertyPreferredLanguages[] = "preferredLanguages";
inline constexpr const char VXDevicePropertyPairedDate[] = "pairedDate";
inline constexpr const char VXDevicePropertyMarketingVersion[] = "marketingVersion";
inline constexpr const char VXDevicePropertyMainScreenWidth[] = "mainScreenWidth";
inline constexpr const char VXDevicePropertyMainScreenHeight[] = "mainScreenHeight";
inline constexpr const char VXDevicePropertyCapabilities[] = "capabilities";
inline constexpr const char VXDevicePropertyIsInternalInstall[] = "isInternalInstall";
inline constexpr const char VXDevicePropertyStatusCode[] = "statusCode";
inline constexpr const char VXDevicePropertyCompatibilityState[] = "compatibilityState";
inline constexpr const char VXDevicePropertyLastPairingError[] = "lastPairingError";
inline constexpr const char VXDevicePropertyPairingStatusBluetoothPaired[] = "pairingStatusBluetoothPaired";
inline constexpr const char VXDevicePropertyRemoteUnpairingStarted[] = "remoteUnpairingStarted";
inline constexpr const char VXDevicePropertyTotalStorage[] = "totalStorage";
inline constexpr const char VXDevicePropertyLastActiveDate[] = "lastActiveDate";
inline constexpr const char VXDevicePropertyLastInactiveDate[] = "lastInactiveDate";
inline constexpr const char VXDevicePropertyRegulatoryModelNumber[] = "regulatoryModelNumber";
inline constexpr const char VXDevicePropertyAdvertisingIdentifierSeed[] = "advertisingIdentifierSeed";
inline constexpr const char VXDevicePropertyRSSI[] = "rssi";
inline constexpr const char VXDevicePropertyPairedDeviceCount[] = "pairedDeviceCount";
inline constexpr const char VXDevicePropertyBasebandRegionSKURadioTechnology[] = "basebandRegionSKURadioTechnology";
inline constexpr const char VXDevicePropertyWifiAntennaSKUVersion[] = "wifiAntennaSKUVersion";
inline constexpr const char VXDevicePropertyHasSEP[] = "hasSEP";
inline constexpr const char VXDevicePropertyHasSecureElement[] = "hasSecureElement";
inline constexpr const char VXDevicePropertyDeviceCoverGlassColor[] = "deviceCoverGlassColor";
inline constexpr const char VXDevicePropertyDeviceHousingColor[] = "deviceHousingColor";
inline constexpr const char VXDevicePropertyDeviceBackingColor[] = "deviceBackingColor";
inline constexpr const char VXDevicePropertyIsArchived[] = "isArchived";
inline constexpr const char VXDevicePropertyMigrationConsent[] = "migrationConsent";
inline constexpr const char VXDevicePropertyMigrationConsentDate[] = "migrationConsentDate";
inline constexpr const char VXDevicePropertyFractionCompleted[] = "fractionCompleted";
inline constexpr const char VXDevicePropertyMigrationCount[] = "migrationCount";
inline constexpr const char VXDevicePropertyMigrationKeyRevision[] = "migrationKeyRevision";
inline constexpr const char VXDevicePropertyCPUType[] = "cpuType";
inline constexpr const char VXDevicePropertyCPUSubType[] = "cpuSubType";
inline constexpr const char VXDevicePropertyMainScreenClass[] = "mainScreenClass";
inline constexpr const char VXDevicePropertyLastRSSIUpdate[] = "lastRSSIUpdate";
inline constexpr const char VXDevicePropertyKeychainTurnedOff[] = "keychainTurnedOff";

// True when the device history keeps the property in plain form.
bool VXIsHistoryDeviceProperty(std::string_view propertyName);

// Allowed-class sets of the keyed archive name classes by their class names;
// value kinds without a class object of their own use these names.
inline constexpr const char VXPropertyClassUUID[] = "KQUUID";
inline constexpr const char VXPropertyClassNumber[] = "KQNumber";
inline constexpr const char VXPropertyClassString[] = "KQString";
inline constexpr const char VXPropertyClassDictionary[] = "KQDictionary";
inline constexpr const char VXPropertyClassDate[] = "KQDate";
inline constexpr const char VXPropertyClassSet[] = "KQSet";
inline constexpr const char VXPropertyClassError[] = "KQError";
inline constexpr const char VXPropertyClassData[] = "KQData";
inline constexpr const char VXPropertyClassBoxedValue[] = "KQBoxedValue";
inline constexpr const char VXPropertyClassArray[] = "KQArray";
inline constexpr const char VXPropertyClassNull[] = "KQNull";

using VXClassNameSet = std::set<std::string, std::less<>>;

// Without extra classes, the one shared set of property-value classes; with
// them (even none), a new set of the shared classes and the extra ones.
std::shared_ptr<const VXClassNameSet> VXClassesForPropertiesWithArray(
    const std::optional<std::vector<std::string>>& extraClasses = std::nullopt);
