// A file log's level override comes from a preference domain; file logs
// read it through this seam from the moment this library is loaded.

#include "platform/log/KQFileLogging.h"
#include "platform/prefs/KQPreferences.h"

namespace {

const bool gFileLogLevelReaderInstalled = [] {
    KQFileLogging::setLevelOverrideReader([](const std::string& domain, const std::string& key) -> std::optional<int64_t> {
        if (domain.empty() || key.empty()) return std::nullopt;
        bool exists = false;
        KQValue value = KQPreferences::sharedInstance()->valueForKey(domain, key, &exists);
        if (!exists || !value.isNumber()) return std::nullopt;
        return value.integerValue();
    });
    return true;
}();

}  // namespace
