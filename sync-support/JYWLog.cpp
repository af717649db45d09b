#include "sync-support/JYWLog.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// Written when facilities are made, read by every log call on any thread.
std::atomic<bool> gObfuscate{false};

void registerResetOnce() {
    static std::once_flag once;
    std::call_once(once, [] { kq::detail::addTestResetHook([] { gObfuscate.store(false); }); });
}

}  // namespace

std::shared_ptr<JYWLogFacility> JYWLogFacility::initWithLog(KQLogHandle log) {
    return std::shared_ptr<JYWLogFacility>(new JYWLogFacility(std::move(log)));
}

std::shared_ptr<JYWLogFacility> JYWLog::facilityWithSubsystemCategory(const std::string& subsystem,
                                                                     const std::string& category) {
    auto facility = JYWLogFacility::initWithLog(KQLogCreate(subsystem, category));
    bool exists = false;
    KQValue value = KQPreferences::sharedInstance()->valueForKey(subsystem, "Obfuscate", &exists);
    setObfuscate(exists ? value.boolValue() : !isInternalDevice());
    return facility;
}

void JYWLog::setObfuscate(bool obfuscate) {
    registerResetOnce();
    gObfuscate.store(obfuscate);
}

bool JYWLog::obfuscate() { return gObfuscate.load(); }

// Read once per process by the device answers (tests may override it there).
bool JYWLog::isInternalDevice() { return KQDeviceAnswers::isInternalInstall(); }

namespace kq::detail {

std::string JYWNumberText(const KQValue& number) {
    switch (number.kind()) {
        case KQValueKind::Bool:
            return number.boolValue() ? "1" : "0";
        case KQValueKind::Int:
            return std::to_string(number.integerValue());
        case KQValueKind::UInt:
            return std::to_string(number.unsignedValue());
        default:
            break;
    }
    double d = number.doubleValue();
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "∞" : "-∞";
    double rounded = std::nearbyint(d);  // half to even, like the formatter
    if (rounded == 0) rounded = 0;        // no "-0"
    return KQFormat("%.0f", rounded);
}

}  // namespace kq::detail

KQValue JYWObfuscate(const KQValue& value) {
    if (!JYWLog::obfuscate()) return value;
    if (value.isNil()) return value;
    try {
        std::string text;
        if (value.isNumber()) {
            text = kq::detail::JYWNumberText(value);
        } else if (value.isObject()) {
            auto object = value.objectValue();
            if (!object) return KQValue("[VOID]");
            text = object->description();
        } else {
            text = value.description();
        }
        auto tag = static_cast<unsigned long>(KQString::stringHash(text) & 0xffffffffu);
        return KQValue(KQFormat("[%08lx]", tag));
    } catch (...) {
        return KQValue("[VOID]");
    }
}

KQValue JYWObfuscateText(const std::optional<std::string>& text) {
    return text ? JYWObfuscate(KQValue(*text)) : KQValue();
}
