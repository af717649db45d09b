#pragma once

// The current-user, current-host scope of the preference store: domains
// kept apart from the plain ones, one file per domain in
// "/var/owner/Library/Preferences/CurrentHost" under the state root (an
// older layout's host folder beside it is moved there once), with the
// same locking and caching. Writes are on disk when they return;
// synchronising drops the cached copy so the next read sees other
// processes' writes.

#include <string>

#include "platform/core/KQValue.h"

// Nil when absent or the domain name is invalid.
KQValue KQHostPreferencesCopyValue(const std::string& key, const std::string& domain);
// Nil removes the key; false when the domain name is invalid or the write fails.
bool KQHostPreferencesSetValue(const std::string& key, const KQValue& value, const std::string& domain);
bool KQHostPreferencesSynchronize(const std::string& domain);
// The same write, after which only the owner may read or write the domain's
// file (mode 0600); later writes keep that mode.
bool KQHostPreferencesSetValueOwnerOnly(const std::string& key, const KQValue& value, const std::string& domain);
