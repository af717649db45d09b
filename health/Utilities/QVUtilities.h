#pragma once

// Plain functions the app's screens share.

#include <cstdint>
#include <string>

// The app's tabs: 0 Rivora Data, 1 Medical ID, 2 Today, 3 Sources.
using QVTabIdentifier = uint64_t;
// A tab's place in the tab bar: 0 Today, 1 Rivora Data, 2 Sources, 3 Medical ID.
using QVTabPosition = uint64_t;

// Any value outside the four tabs places like Rivora Data, at 1.
QVTabPosition QVIndexForTab(QVTabIdentifier tab);

// The text of a key in the app's own table "Quillmere-Localizable" (the key when missing).
std::string QVLocalizedString(const std::string& key);
