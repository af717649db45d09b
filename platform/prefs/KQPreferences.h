#pragma once

// Preference domains on disk: one binary property list (a dictionary) per
// domain at "<root>/var/owner/Library/Preferences/<domain>.plist".
//
// Writes are immediate: lock "<domain>.plist.lock" (flock), re-read the file,
// apply the change, write a temporary file and rename it over. Two stores
// (threads or processes) writing one domain therefore never lose each
// other's changes. Reads come from a per-domain cache revalidated against
// the file's identity, modification time (ns) and size.
//
// Domain names are reverse-DNS words (letters, digits, ".", "-", "_"),
// never paths; other names are refused (KQFileWriteInvalidFileNameError).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQPreferences : public KQObject {
    KQ_CLASS(KQPreferences, KQObject)

public:
    // The process's store.
    static std::shared_ptr<KQPreferences> sharedInstance();
    // A store with its own cache (a second reader or writer of the same files).
    static std::shared_ptr<KQPreferences> init();
    // A store whose domain files live in `folder` (an absolute path, already
    // resolved), with the same locking and caching.
    static std::shared_ptr<KQPreferences> initWithDirectory(std::string folder);

    static bool isValidDomainName(std::string_view domain);
    // Nullopt for an invalid domain name.
    static std::optional<std::string> pathForDomain(std::string_view domain);

    // Nil when absent (or the domain name is invalid).
    KQValue valueForKey(const std::string& domain, const std::string& key, bool* exists = nullptr);
    // A nil value removes the key. Values must be property-list kinds.
    bool setValueForKey(const std::string& domain, const std::string& key, const KQValue& value,
                        KQErrorRef* error = nullptr);
    bool removeValueForKey(const std::string& domain, const std::string& key, KQErrorRef* error = nullptr);
    // Reads the key's current value and writes what `change` makes of it, both
    // under the domain's file lock, so a concurrent writer's change is not lost.
    bool updateValueForKey(const std::string& domain, const std::string& key, const std::function<KQValue(const KQValue& current)>& change,
                           KQErrorRef* error = nullptr);
    // Writes are already on disk; this drops the cached copy.
    bool synchronize(const std::string& domain);
    // Keys in dictionary order.
    KQArray copyKeyList(const std::string& domain);
    KQDictionary copyDomain(const std::string& domain);
    // Removes every key in one atomic replace.
    bool clearDomain(const std::string& domain, KQErrorRef* error = nullptr);
    // Every key and value at once, in one atomic replace.
    bool replaceDomain(const std::string& domain, const KQDictionary& values, KQErrorRef* error = nullptr);

    // Absent reads as NO / 0 / 0.0; strings read as the value reading rules say.
    bool boolForKey(const std::string& domain, const std::string& key);
    // The value's truth when the key holds a boolean or number; NO otherwise.
    // `keyExistsAndHasValidFormat` (may be null) tells which: a string,
    // absent key or other kind is not a valid format.
    bool boolForKeyKeyExistsAndHasValidFormat(const std::string& domain, const std::string& key,
                                              bool* keyExistsAndHasValidFormat);
    int64_t integerForKey(const std::string& domain, const std::string& key);
    // The integer the key holds: an integer number, a whole finite double or
    // a string of decimal digits (an optional sign); 0 otherwise.
    // `keyExistsAndHasValidFormat` (may be null) tells which.
    int64_t integerForKeyKeyExistsAndHasValidFormat(const std::string& domain, const std::string& key,
                                                    bool* keyExistsAndHasValidFormat);
    double doubleForKey(const std::string& domain, const std::string& key);
    // A string, or a number as text; nullopt otherwise.
    std::optional<std::string> stringForKey(const std::string& domain, const std::string& key);

protected:
    KQPreferences() = default;

private:
    struct FileStamp {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t mtimeSeconds = 0, mtimeNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct CachedDomain {
        FileStamp stamp;
        KQDictionary values;
    };

    std::string folder() const;
    std::optional<std::string> domainPath(std::string_view domain) const;
    KQDictionary currentDomain(const std::string& domain);
    // Runs `change` on the domain's dictionary under the domain's file lock
    // and writes the result when it differs.
    bool modifyDomain(const std::string& domain, KQErrorRef* error, const std::function<void(KQDictionary&)>& change);
    static FileStamp stampOfPath(const std::string& path);
    static KQDictionary readDomainFile(const std::string& path, FileStamp* stamp);

    std::string folder_;  // empty: the preferences folder under the root
    std::mutex cacheMutex_;
    std::map<std::string, CachedDomain> cache_;
};
