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

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

namespace QEJTesting {

void installWatchCopy();
KQDictionary watchDomain(const KQUUID& pairingID, const std::string& domain);
// nil removes.
void setWatchValue(const KQUUID& pairingID, const std::string& pairingDataStore, const std::string& domain,
                   const std::string& key, const KQValue& value);

}  // namespace QEJTesting
