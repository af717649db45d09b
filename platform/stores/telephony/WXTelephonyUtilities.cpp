/*
 * Gathers helpers for logging, soft assertions, phone numbers, main-queue dispatch and directory
 * sizes. They mostly stand alone: the assertion policy is one atomic flag read at each failure,
 * and dial assist asks the telephony service for the home country only when the caller gives none.
 */
#include "platform/stores/telephony/WXTelephonyUtilities.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"

KQ_REGISTER_CLASS(WXOptionalObject)

namespace {
std::atomic<bool> gCrashOnAssertion{false};
}

std::shared_ptr<KQBundle> WXTelephonyServiceBundle() {
    return KQBundle::bundleWithPath(KQRoot::resolve(WXTelephonyServiceBundlePath));
}

const KQLogHandle& WXDefaultLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.telephonyutilities", "Default");
    return handle;
}

bool WXAssertShouldCrashApplication() {
    return gCrashOnAssertion.load();
}

void WXSetAssertShouldCrashApplication(bool crash) {
    gCrashOnAssertion.store(crash);
}

// Logs before the policy is checked, so the reason is recorded even if the process then stops.
// With the policy off this returns and the caller carries on, so code after a soft assertion must
// cope with the failed condition.
void WXAssertionFailure(const std::string& reason) {
    KQLogFault(WXDefaultLog(), "** WXAssertion failure: %{public}@", reason);
    if (WXAssertShouldCrashApplication()) KQFatal("WXAssertion failure: " + reason);
}

std::optional<std::string> WXFormattedPhoneNumber(const std::string& number, const std::string& isoCountryCode) {
    return TNCreateFormattedStringWithCountry(number, isoCountryCode);
}

// For example, 020 7946 0958 with country gb and home us becomes +442079460958 and sets the
// changed flag. With country US and home us it comes back as given, since the codes are compared
// without regard to case.
std::string WXNumberToDial(const std::string& number, const std::string& countryCode,
                           const std::string& homeCountryCode, const KQDictionary&, bool* changed) {
    if (changed) *changed = false;
    std::string home = homeCountryCode.empty() ? WXHomeCountryCode() : homeCountryCode;
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        // The casts matter: tolower is undefined for a negative char.
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    std::string dialable = _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(number).value_or("");
    // The tests look at the stripped form, so formatting ahead of a plus sign does not hide it,
    // but the original text is returned. A leading plus means the number is already international.
    if (countryCode.empty() || same(countryCode, home) || dialable.empty() || dialable[0] == '+') return number;
    auto international = KQPhoneNumberE164(dialable, countryCode);
    if (!international) return number;
    if (changed) *changed = true;
    return *international;
}

bool WXDestinationIdIsEmailAddress(const std::string& destinationID) {
    return WXHandle::inferredTypeForDestinationID(destinationID) == WXHandleType::EmailAddress;
}

bool WXDestinationIdIsPhoneNumber(const std::string& destinationID) {
    return WXHandle::inferredTypeForDestinationID(destinationID) == WXHandleType::PhoneNumber;
}

// The block may run before this returns or later, so it must own whatever it captures.
void WXDispatchMainIfNecessary(std::function<void()> block) { KQQueue::main()->asyncUnlessCurrent(std::move(block)); }

void WXGuaranteeExecutionOnMainThreadAsync(std::function<void()> block) {
    WXDispatchMainIfNecessary(std::move(block));
}

void WXGuaranteeExecutionOnMainThreadSync(const std::function<void()>& block) {
    // A sync onto the queue already running would wait for itself, hence the direct call. Either
    // way the block has finished on return, so it can be passed by reference.
    if (KQQueue::main()->isCurrent()) block();
    else KQQueue::main()->sync(block);
}

std::shared_ptr<WXOptionalObject> WXOptionalObject::initWithValue(std::shared_ptr<KQObject> value) {
    auto object = std::shared_ptr<WXOptionalObject>(new WXOptionalObject());
    object->value_ = std::move(value);
    return object;
}

int WXRecursiveSize(const std::string& path, uint64_t* total) {
    const std::string resolved = KQRoot::resolve(path);
    std::error_code ec;
    // This examines the path itself without following a final link, so a link is reported as ELOOP
    // instead of being measured through its target.
    auto status = std::filesystem::symlink_status(resolved, ec);
    if (ec || !std::filesystem::exists(status)) return ENOENT;
    if (std::filesystem::is_symlink(status)) return ELOOP;
    if (!std::filesystem::is_directory(status)) return ENOTDIR;
    KQErrorRef error;
    auto bytes = KQFileManager::defaultManager()->sizeOfDirectory(resolved, &error);
    // A positive error code is passed on; no error, or a code of 0 or below, becomes EIO, so a
    // failure does not come back as 0. The total is left untouched on failure.
    if (!bytes) return error && error->code() > 0 ? static_cast<int>(error->code()) : EIO;
    if (total) *total = *bytes;
    return 0;
}
