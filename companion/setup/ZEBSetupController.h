#pragma once

// The setup engine. So far: the page order it follows.

#include <map>
#include <string>

#include "platform/core/KQObject.h"

// The page that follows another: its class name, and its class when one is
// loaded under that name (pages of other parts of the app may not be).
struct ZEBPathmateNextPage {
    std::string className;
    const KQClass* pageClass = nullptr;
    bool operator==(const ZEBPathmateNextPage&) const = default;
};
// Class name -> the page after it. A name without an entry ends the flow.
using ZEBPathmateFlowMapping = std::map<std::string, ZEBPathmateNextPage>;

inline constexpr const char ZEBSetupBundlesFolder[] = "/System/Share/VeskaPreferenceBundles/SetupBundles/";
inline constexpr const char ZEBSetupBundleMappingsResource[] = "SetupBundleMappings";
// Watches without it get the older emergency SOS page.
inline constexpr const char ZEBCapabilityCurrentSOS[] = "96B0DD78-1F0E-4F92-875F-DD6374FCCB10";

class ZEBSetupController : public KQObject {
    KQ_CLASS(ZEBSetupController, KQObject)

public:
    // Built afresh on every call from the built-in order, its two variants
    // (the active watch's SOS capability, internal camera user testing) and
    // the setup bundles: those the app's mapping list places, then the rest
    // of the bundle folder, appended before the finished page.
    static ZEBPathmateFlowMapping pathmateFlowMapping();

protected:
    ZEBSetupController() = default;
};
