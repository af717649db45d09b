#pragma once

// Test face of the synced domains: a watch that keeps what the phone pushes
// and changes values of its own.
//
// installWatchCopy makes every QEJManager request land in the receiving
// watch's copy of that domain (values set, keys sent as removed dropped),
// as the watch simulator keeps it across processes. setWatchValue is a change
// made on the watch: it lands in the watch's copy and, as the service carries
// it back, in the phone's copy of that pairing's synced domain. Test resets
// drop the copies and the transport.

#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

namespace QEJTesting {

void installWatchCopy();
KQDictionary watchDomain(const KQUUID& pairingID, const std::string& domain);
// nil removes.
void setWatchValue(const KQUUID& pairingID, const std::string& pairingDataStore, const std::string& domain,
                   const std::string& key, const KQValue& value);

// The next `count` synchronize calls of that domain fail with `error` (a
// synced domain's accessors, or the phone's own domain of KQPreferences).
void failNextSynchronize(const std::string& domain, KQErrorRef error, int count = 1);
void failNextPhoneSynchronize(const std::string& domain, int count = 1);

}  // namespace QEJTesting

// Errors of synced domains (ours).
inline constexpr const char QEJErrorDomain[] = "QEJErrorDomain";
inline constexpr int64_t QEJErrorSynchronizeFailed = 1;

namespace kq::detail {
// The injected failure due for this synchronize, if any (phone: KQPreferences).
KQErrorRef takeInjectedSynchronizeFailure(bool phone, const std::string& domain);
}  // namespace kq::detail
