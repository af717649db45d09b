#pragma once

// Log facilities of the sync daemons, the process-wide switch that hides
// personal values in log lines, and JYWObfuscate, through which every
// personal value passes before it is logged.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

class JYWLogFacility : public KQObject {
    KQ_CLASS(JYWLogFacility, KQObject)

public:
    static std::shared_ptr<JYWLogFacility> initWithLog(KQLogHandle log);
    const KQLogHandle& log() const { return log_; }

protected:
    explicit JYWLogFacility(KQLogHandle log) : log_(std::move(log)) {}

private:
    KQLogHandle log_;
};

class JYWLog {
public:
    // A new facility; also sets the obfuscate switch from the subsystem's
    // "Obfuscate" preference, or on for customer builds when it is unset.
    static std::shared_ptr<JYWLogFacility> facilityWithSubsystemCategory(const std::string& subsystem,
                                                                        const std::string& category);
    static void setObfuscate(bool obfuscate);
    static bool obfuscate();
    static bool isInternalDevice();

    JYWLog() = delete;
};

// The value itself while the switch is off; otherwise nil for nil, else
// "[xxxxxxxx]" (a stable tag of the value's text) or "[VOID]" without a text.
KQValue JYWObfuscate(const KQValue& value);
// The same for a text that may be absent: nil when it is.
KQValue JYWObfuscateText(const std::optional<std::string>& text);

namespace kq::detail {
// The number as a formatter without style writes it: no grouping, no fraction.
std::string JYWNumberText(const KQValue& number);
}  // namespace kq::detail
