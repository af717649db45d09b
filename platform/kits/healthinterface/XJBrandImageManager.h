#pragma once

// Providers' logos for the health-records screens, kept by the health
// interface library beside the health-records store. A logo comes at the size
// asked for; the manager keeps what it fetched, and option 1 asks for a kept
// logo only. Every completion runs once, on the records store's queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXGraphics.h"

inline constexpr int64_t XJBrandImageOptionCachedOnly = 1;

class XJBrandImageManager : public KQObject {
    KQ_CLASS(XJBrandImageManager, KQObject)

public:
    using LogoCompletion = std::function<void(UXImageRef, KQErrorRef)>;
    // No logo: nil and an error of code 608 (XJHealthRecordsErrorBrandLogoNotFound).
    void retrieveLogoForBrandSizeOptionsCompletion(const XJClinicalBrandRef& brand, GRSize size, int64_t options,
                                                   LogoCompletion completion);
    // Keeps the logos of the featured brands, so cached-only requests find them.
    void cacheFeaturedBrandLogosWithCompletion(std::function<void(bool, KQErrorRef)> completion);
    // The side of a logo in a standard table row.
    static constexpr double kStandardTableViewCellLogoSide = 29;
    // A clear image of a row logo's size: it holds a row's place while its logo loads, or lines a row's title up
    // with its neighbours' titles after their logos.
    static UXImageRef standardTableViewCellSpacerImage();

protected:
    XJBrandImageManager() = default;

private:
    friend std::shared_ptr<XJBrandImageManager> xj_brandImageManager(const std::shared_ptr<XJHealthRecordsStore>& store);
    KQQueueRef queue_;
};

// The store's one manager.
std::shared_ptr<XJBrandImageManager> xj_brandImageManager(const std::shared_ptr<XJHealthRecordsStore>& store);

namespace XJBrandImageManagerTesting {
// A logo the providers' servers have for the brand (by external ID).
void seedLogo(const std::string& brandExternalID, UXImageRef logo, bool featured = false);
// The servers fail for the brand with that error (a network failure, say) instead of having no logo.
void failBrand(const std::string& brandExternalID, KQErrorRef error);
// Whether the manager keeps the brand's logo.
bool isCached(const std::string& brandExternalID);
void reset();
}  // namespace XJBrandImageManagerTesting
