#include "companion/setup/ZEBSetupFlowPreferences.h"

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQShared.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"  // the class name only
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/KQUserDefaults.h"

void ZEBSetupFlowPreferences::beganController(uint64_t controller) {
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(controller, ZEBSetupFlowCurrentControllerKey);
    defaults->synchronize();
}

uint64_t ZEBSetupFlowPreferences::position() {
    KQValue value = KQUserDefaults::standardUserDefaults()->objectForKey(ZEBSetupFlowCurrentControllerKey);
    return value.isNumber() ? value.unsignedValue() : 0;
}

namespace {
struct ZEBLatchwellSetting {
    bool skip = false;
};
}  // namespace

namespace {
struct ZEBAgentClass {
    const KQClass* cls = nullptr;
};
}  // namespace

const KQClass* ZEBCompanionAgentConnectionClass() {
    return KQShared<ZEBAgentClass>::get([] {
               auto found = std::make_shared<ZEBAgentClass>();
               found->cls = KQClass::named(QAFCompanionAgentConnectionClassName);
               if (!found->cls)
                   KQLogError(zeb_setup_log(), "Unable to find class %s", QAFCompanionAgentConnectionClassName);
               return found;
           })->cls;
}

bool ZEBShouldSkipLatchwell() {
    const bool skip = KQShared<ZEBLatchwellSetting>::get([] {
                          return std::make_shared<ZEBLatchwellSetting>(
                              ZEBLatchwellSetting{KQUserDefaults::standardUserDefaults()->boolForKey("SkipLatchwell")});
                      })->skip;
    KQLogDefault(zeb_setup_log(), skip ? "Skip Latchwell" : "Latchwell Mode");
    return skip;
}

std::shared_ptr<ZEBSetupFeatureDataSource> ZEBSetupFeatureDataSource::initForVersion(uint32_t version) {
    auto source = std::shared_ptr<ZEBSetupFeatureDataSource>(new ZEBSetupFeatureDataSource());
    source->version_ = version;
    return source;
}

std::optional<KQArray> ZEBSetupFeatureDataSource::features() const {
    if (!VXVersionIsGreaterThanOrEqual(version_, 0x30000)) {
        KQLogError(zeb_setup_log(), "Error! Unsupported ZEBSetupFeatureDataSource Version!");
        return std::nullopt;
    }
    auto feature = [](const char* title, const char* body, const char* image) {
        return KQValue(KQDictionary{{"t", title}, {"b", body}, {"i", image}});
    };
    return KQArray{feature("MY_WATCH_TITLE", "MY_WATCH_BODY", "MyWatch"),
                   feature("GALLERY_TITLE", "GALLERY_BODY", "FaceGallery"),
                   feature("APP_STORE_TITLE", "APP_STORE_BODY", "Bazaro")};
}
