#pragma once

// Helpers of the telephony utilities.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

inline constexpr const char WXBundleIdentifierCallwrightApplication[] = "com.orvane.callwright";
inline constexpr const char WXBundleIdentifierQuelvanApplication[] = "com.orvane.quelvan";
inline constexpr const char WXBundleIdentifierOcutelApplication[] = "com.orvane.ocutel";
// The phone app's user activity of a call-history row, and the keys of its user information.
inline constexpr const char WXCallPhoneAppHistoryActivityType[] = "com.orvane.callwright.history";
inline constexpr const char WXCallUserActivityProviderIdentifierKey[] = "WXCallUserActivityProviderIdentifierKey";
inline constexpr const char WXCallUserActivityHandleKey[] = "WXCallUserActivityHandleKey";
inline constexpr const char WXCallUserActivityDestinationIDKey[] = "WXCallUserActivityDestinationIDKey";
inline constexpr const char WXCallUserActivityServiceKey[] = "WXCallUserActivityServiceKey";
inline constexpr const char WXNumberToDialOptionsSuppressLocalAssistKey[] = "WXNumberToDialOptionsSuppressLocalAssistKey";

const KQLogHandle& WXDefaultLog();

// Whether a failed internal check should stop the process (off unless set).
bool WXAssertShouldCrashApplication();
void WXSetAssertShouldCrashApplication(bool crash);
// Logs "** WXAssertion failure: %@" with the reason; under the crash policy
// then stops the process.
void WXAssertionFailure(const std::string& reason);
#define WX_SOFT_ASSERT(cond, reason)               \
    do {                                           \
        if (!(cond)) WXAssertionFailure(reason);   \
    } while (0)

// The display form of a number for a country; none when it holds nothing dialable.
std::optional<std::string> WXFormattedPhoneNumber(const std::string& number, const std::string& isoCountryCode);

// The number to dial for `number` of a call from `countryCode`. Dial assist
// rewrites a number valid in that country into its international form when
// the country differs from the home country (`homeCountryCode`, or the
// device's when empty); `changed` tells whether it did. Otherwise the number
// comes back as given. `options` may hold
// WXNumberToDialOptionsSuppressLocalAssistKey (no local rewriting; there is
// none to suppress today).
std::string WXNumberToDial(const std::string& number, const std::string& countryCode,
                           const std::string& homeCountryCode, const KQDictionary& options, bool* changed);

// Bytes of every regular file below the directory at `path` (a path the
// system names, resolved under the state root), walked without following any
// link; 0 and `*total` set on success, else an errno value (a link or nothing
// at `path` included).
int WXRecursiveSize(const std::string& path, uint64_t* total);

bool WXDestinationIdIsEmailAddress(const std::string& destinationID);
bool WXDestinationIdIsPhoneNumber(const std::string& destinationID);

// Runs the block on the main thread: at once when already there.
void WXDispatchMainIfNecessary(std::function<void()> block);
void WXGuaranteeExecutionOnMainThreadAsync(std::function<void()> block);
void WXGuaranteeExecutionOnMainThreadSync(const std::function<void()>& block);

// A value that may hold nothing, so a cache can keep "nothing found".
class WXOptionalObject : public KQObject {
    KQ_CLASS(WXOptionalObject, KQObject)

public:
    static std::shared_ptr<WXOptionalObject> initWithValue(std::shared_ptr<KQObject> value);
    const std::shared_ptr<KQObject>& value() const { return value_; }

protected:
    WXOptionalObject() = default;

private:
    std::shared_ptr<KQObject> value_;
};
