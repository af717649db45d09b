#include "platform/kits/messages/support/YVCannedRepliesStore.h"

#include <filesystem>

#include "platform/core/KQValue.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

std::string YVQuipwellDirectoryPath() { return KQRoot::resolve("/var/owner/Library/Quipwell"); }

YVCannedRepliesStore::YVCannedRepliesStore(int64_t category) : category_(category) {}

std::string YVCannedRepliesStore::path() const {
    return YVQuipwellDirectoryPath() + "/CannedReplies-" + std::to_string(category_) + ".plist";
}

void YVCannedRepliesStore::downgradeIfNeeded(KQDictionary store) const {
    if (store.get("Version").integerValue() <= YVCannedRepliesStoreVersion) return;
    store.set("Version", YVCannedRepliesStoreVersion);
    KQPlist::write(store, path(), KQPlistFormat::XML);
}

std::vector<std::string> YVCannedRepliesStore::repliesForLanguage(const std::optional<std::string>& language) const {
    std::vector<std::string> replies;
    KQValue stored = KQPlist::read(path());
    if (!stored.isDictionary()) return replies;
    downgradeIfNeeded(stored.dictionaryValue());
    for (const auto& reply :
         stored.dictionaryValue().get("Replies").dictionaryValue().get(language.value_or("")).arrayValue())
        if (reply.isString()) replies.push_back(reply.stringValue());
    return replies;
}

bool YVCannedRepliesStore::setRepliesForLanguage(const std::vector<std::string>& replies,
                                                 const std::optional<std::string>& language) {
    std::error_code error;
    std::filesystem::create_directories(YVQuipwellDirectoryPath(), error);
    std::filesystem::permissions(YVQuipwellDirectoryPath(), std::filesystem::perms::owner_all, error);
    KQValue stored = KQPlist::read(path());
    KQDictionary store = stored.isDictionary() ? stored.dictionaryValue() : KQDictionary{};
    KQDictionary all = store.get("Replies").dictionaryValue();
    KQArray list;
    for (const auto& reply : replies) list.add(reply);
    all.set(language.value_or(""), list);
    store.set("Version", YVCannedRepliesStoreVersion);
    store.set("Replies", all);
    return KQPlist::write(store, path(), KQPlistFormat::XML);
}
