#pragma once

// Small pieces the setup pages share: the number of the current setup page
// kept in the app's defaults, the internal setup test mode, and the feature
// list the finished page shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char ZEBSetupFlowCurrentControllerKey[] = "CurrentController";

class ZEBSetupFlowPreferences : public KQObject {
    KQ_CLASS(ZEBSetupFlowPreferences, KQObject)

public:
    static void beganController(uint64_t controller);
    // 0 until a page began.
    static uint64_t position();

protected:
    ZEBSetupFlowPreferences() = default;
};

// The pass framework's companion agent connection class, found by name on
// first use and kept; nullptr when the process has none (a missing class is
// no reason to stop the app).
const KQClass* ZEBCompanionAgentConnectionClass();

// The app default "SkipLatchwell", read once per process.
bool ZEBShouldSkipLatchwell();

// Feature dictionaries: "t" title key, "b" body key, "i" image name.
class ZEBFeatureHighlightDataSource : public KQObject {
    KQ_CLASS(ZEBFeatureHighlightDataSource, KQObject)

public:
    static std::shared_ptr<ZEBFeatureHighlightDataSource> init() {
        return std::shared_ptr<ZEBFeatureHighlightDataSource>(new ZEBFeatureHighlightDataSource());
    }
    // None in the base.
    virtual std::optional<KQArray> features() const { return std::nullopt; }

protected:
    ZEBFeatureHighlightDataSource() = default;
};

class ZEBSetupFeatureDataSource : public ZEBFeatureHighlightDataSource {
    KQ_CLASS(ZEBSetupFeatureDataSource, ZEBFeatureHighlightDataSource)

public:
    // version: a packed watch OS version (major << 16 | minor << 8 | patch).
    static std::shared_ptr<ZEBSetupFeatureDataSource> initForVersion(uint32_t version);
    uint32_t version() const { return version_; }
    // Three features from watch OS 3.0; none before, with an error log.
    std::optional<KQArray> features() const override;

protected:
    ZEBSetupFeatureDataSource() = default;

private:
    uint32_t version_ = 0;
};
