#pragma once

// The watch-replies framework's store of the user's own canned replies of
// one category, a property list "CannedReplies-<category>.plist" in the
// quick-reply (Quipwell) folder of the user's library:
//   {"Version": n, "Replies": {<language>: [reply, …]}}
// where the language "" holds the replies for no particular language. A
// store written by a newer framework (a higher version) is rewritten in this
// framework's version when it is opened, keeping its replies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

inline constexpr int64_t YVCannedRepliesStoreVersion = 2;

// "<root>/var/owner/Library/Quipwell".
std::string YVQuipwellDirectoryPath();

class YVCannedRepliesStore {
public:
    explicit YVCannedRepliesStore(int64_t category);
    static YVCannedRepliesStore initWithCategory(int64_t category) { return YVCannedRepliesStore(category); }

    int64_t category() const { return category_; }
    std::string path() const;
    // The replies of the language (none: the replies for no language); empty
    // when the store has none or does not exist. Never creates the store.
    std::vector<std::string> repliesForLanguage(const std::optional<std::string>& language) const;
    // Replaces the replies of the language, creating the store (and its folder, 0700).
    bool setRepliesForLanguage(const std::vector<std::string>& replies, const std::optional<std::string>& language);

private:
    // Writes `store` (as read) back with the current version when it is newer.
    void downgradeIfNeeded(KQDictionary store) const;
    int64_t category_;
};
