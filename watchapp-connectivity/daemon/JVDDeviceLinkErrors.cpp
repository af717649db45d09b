/*
 * Translates device-link errors into connectivity errors and parses identifier text. One table
 * maps single codes, and JVErrorForQLXError applies it along the chain of underlying errors. Both
 * UUID functions use the same parser, so a text passes the check exactly when it also yields
 * bytes.
 */
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"

#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/connectivity/JVConnectivity.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

namespace {

// An empty result tells the caller to try the next link; the generic code is its fallback, not
// this table's.
std::optional<int64_t> connectivityCodeFor(int64_t code) {
    switch (code) {
        case QLXErrorNoConnectedDevice: return JVErrorCodeDeviceNotReachable;
        case QLXErrorRemoteTimedOut:
        case QLXErrorTransferExpired: return JVErrorCodeTransferTimedOut;
        case QLXErrorPayloadTooLarge: return JVErrorCodePayloadTooLarge;
        default: return std::nullopt;
    }
}

// The chain is walked a bounded number of steps: a cycle cannot hold it.
constexpr int kMaxChain = 32;

}  // namespace

KQErrorRef JVErrorForQLXError(const KQErrorRef& error) {
    if (!error || error->domain() != QLXErrorDomain) return error;
    int64_t code = JVErrorCodeGenericError;
    KQErrorRef link = error;
    // The walk starts at the received error itself, so the outermost match wins: a 23 wrapping an
    // 18 gives 7017, not 7009.
    for (int step = 0; link && step < kMaxChain; ++step, link = link->underlyingError()) {
        if (auto match = connectivityCodeFor(link->code())) {
            code = *match;
            break;
        }
    }
    // Built only for its user info, to which the received error is added before the final error is
    // made.
    KQErrorRef base = jvErrorWithCode(code);
    KQDictionary details = base->userInfo();
    details.set(KQUnderlyingErrorKey, KQValue(std::static_pointer_cast<const KQObject>(error)));
    KQErrorRef converted = KQError::make(JVErrorDomain, code, details);
    if (code != JVErrorCodeGenericError)
        KQLogDefault(JVDLogDaemon(), "error: (%{public}@) converted to (%{public}@)", error->description(),
                     converted->description());
    return converted;
}

bool JVDIsCanonicalUUIDString(const std::string& text) { return KQUUID::initWithUUIDString(text).has_value(); }

std::optional<KQData> dataFromUUIDString(const std::string& text) {
    auto uuid = KQUUID::initWithUUIDString(text);
    if (!uuid) return std::nullopt;
    const auto& bytes = uuid->bytes();
    return KQData(bytes.begin(), bytes.end());
}
