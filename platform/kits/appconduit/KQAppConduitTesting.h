#pragma once

// Test face of the app-conduit kit: seeds the records of a watch and reads
// what the kit was asked to push.

#include <string>
#include <vector>

#include "platform/kits/appconduit/KQAppConduit.h"

namespace KQAppConduitTesting {
// Replaces the records of the watch with this pairing ID and posts the applications-updated notification.
void setApplications(const std::string& pairingID, const KQDictionary& apps);
// One record with the keys the settings list reads.
KQDictionary record(const std::string& container, const std::string& name, KQAppConduitInstallState state);
// "bundleID domain key1,key2" per push, in order.
std::vector<std::string> pushedPreferences();
// Watch app identifier to the whole preferences dictionary last sent to it.
KQDictionary sentPreferences(const std::string& pairingID);
// The next fetch answers this error.
void failNextFetch();
}  // namespace KQAppConduitTesting
