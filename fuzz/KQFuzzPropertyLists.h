#pragma once

// Fuzz targets over the property-list messages a peer sends (binary property
// lists on data messages): the bytes as the receiver reads them, and a message
// written again the way a peer writes it.

#include <initializer_list>
#include <optional>

#include "fuzz/KQFuzzTarget.h"
#include "platform/plist/KQPlist.h"

// The dictionary the bytes hold; none for bytes that are no dictionary.
inline std::optional<KQDictionary> kqFuzzMessage(const KQData& bytes) {
    const KQValue value = KQPlist::valueFromData(bytes);
    if (!value.isDictionary()) return std::nullopt;
    return value.dictionaryValue();
}

// The message as a peer writes it. None where a property list cannot hold what
// was read (text that is not UTF-8 is read, never written): no finding then.
inline std::optional<KQData> kqFuzzMessageBytes(const KQDictionary& message) {
    return KQPlist::dataFromValue(KQValue(message), KQPlistFormat::Binary);
}

// An answer the receiver sends, written as it writes it, reads back the same.
inline void kqFuzzCheckWritesBack(const KQDictionary& message) {
    if (auto bytes = kqFuzzMessageBytes(message)) KQ_FUZZ_CHECK(kqFuzzMessage(*bytes) == message);
}

// Seeds from messages as the peer writes them.
inline std::vector<KQData> kqFuzzMessageSeeds(std::initializer_list<KQDictionary> messages) {
    std::vector<KQData> seeds;
    for (const KQDictionary& message : messages)
        if (auto bytes = kqFuzzMessageBytes(message)) seeds.push_back(*bytes);
    return seeds;
}
