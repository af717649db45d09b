#pragma once

// The pairing-setup support layer's watch-illustration assets: pictures of a
// watch model, pulled from the downloadable-asset service (type
// QDRZizaziDeviceAssetType) for a discovered watch's advertising name, for a
// paired watch, or for a material and size. Each pull refreshes the catalog,
// then downloads every matching asset; its completion runs once, on the main
// queue, with YES when at least one asset matched and every match is installed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

inline constexpr const char QDRZizaziDeviceAssetType[] = "com.orvane.Zizazi.DeviceAssets";
// Attributes of a device asset: the advertising names of the watches it shows
// (an array), their product types (an array), the material and size numbers, the branding.
inline constexpr const char QDRZizaziAssetAdvertisingNamesKey[] = "AdvertisingNames";
inline constexpr const char QDRZizaziAssetProductTypesKey[] = "ProductTypes";
inline constexpr const char QDRZizaziAssetMaterialKey[] = "Material";
inline constexpr const char QDRZizaziAssetSizeKey[] = "Size";
inline constexpr const char QDRZizaziAssetBrandingKey[] = "Branding";

class QDRZizaziAssetManager : public KQObject {
    KQ_CLASS(QDRZizaziAssetManager, KQObject)

public:
    using Completion = std::function<void(bool success)>;

    static std::shared_ptr<QDRZizaziAssetManager> init();

    void beginPullingAssetsForAdvertisingNameCompletion(const std::string& advertisingName, Completion completion);
    // By the device's product type; a device without one fails at once.
    void beginPullingAssetsForDeviceCompletion(const VXPairedDeviceRegistry::DeviceRef& device, Completion completion);
    void pullDeviceAssetsForMaterialSizeBrandingCompletion(int64_t material, int64_t size,
                                                           const std::optional<std::string>& branding,
                                                           Completion completion);

protected:
    QDRZizaziAssetManager() = default;

private:
    void pull(std::string what, std::vector<std::pair<std::string, KQArray>> filters, Completion completion);
};
