#pragma once

// File operations on real paths (resolve the system's absolute paths with
// KQRoot::resolve first). Failures are KQBaseErrorDomain errors carrying the
// path under KQFilePathErrorKey and the POSIX error as the underlying error.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Attribute keys of createDirectoryAtPath and attributesOfItemAtPath.
inline constexpr const char* KQFilePosixPermissions = "KQFilePosixPermissions";  // number, e.g. 509
inline constexpr const char* KQFileOwnerAccountName = "KQFileOwnerAccountName";  // string
inline constexpr const char* KQFileGroupOwnerAccountName = "KQFileGroupOwnerAccountName";
inline constexpr const char* KQFileSize = "KQFileSize";                          // unsigned
inline constexpr const char* KQFileModificationDate = "KQFileModificationDate";  // date
inline constexpr const char* KQFileType = "KQFileType";                          // one of the types below
inline constexpr const char* KQFileTypeRegular = "KQFileTypeRegular";
inline constexpr const char* KQFileTypeDirectory = "KQFileTypeDirectory";
inline constexpr const char* KQFileTypeSymbolicLink = "KQFileTypeSymbolicLink";
inline constexpr const char* KQFileTypeOther = "KQFileTypeOther";

// Data-protection classes; the class's name is recorded with the file.
enum class KQFileProtection : uint8_t {
    None,
    Complete,
    CompleteUnlessOpen,
    CompleteUntilFirstUserAuthentication,
};
// "none", "complete", "completeUnlessOpen", "completeUntilFirstUserAuthentication"
const char* KQFileProtectionName(KQFileProtection protection);

// Options of writeData. Every write is an atomic replace (temporary file in
// the same directory, fsync, rename), whether or not Atomic is given.
enum KQDataWritingOptions : uint32_t {
    KQDataWritingAtomic = 1u << 0,
    // Fail with KQFileWriteFileExistsError when the file exists (checked atomically).
    KQDataWritingWithoutOverwriting = 1u << 1,
    // Readable and writable by the owner only (0600), also when replacing a file.
    KQDataWritingOwnerOnly = 1u << 2,
    KQDataWritingFileProtectionNone = 1u << 28,
    KQDataWritingFileProtectionComplete = 2u << 28,
    KQDataWritingFileProtectionCompleteUnlessOpen = 3u << 28,
    KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication = 4u << 28,
    KQDataWritingFileProtectionMask = 0xfu << 28,
};

// The writing option recording `protection`.
uint32_t KQDataWritingOptionForProtection(KQFileProtection protection);

class KQFileManager;

// Asked when a move of a manager that has it fails; YES tries the move once more.
class KQFileManagerDelegate {
public:
    virtual ~KQFileManagerDelegate() = default;
    virtual bool fileManagerShouldProceedAfterErrorMovingItem(KQFileManager& manager, const KQErrorRef& error,
                                                              const std::string& source,
                                                              const std::string& destination) = 0;
};

class KQFileManager : public KQObject {
    KQ_CLASS(KQFileManager, KQObject)

public:
    static std::shared_ptr<KQFileManager> defaultManager();
    // A manager of one's own, for a delegate that the shared one must not see.
    static std::shared_ptr<KQFileManager> init();

    void setDelegate(std::weak_ptr<KQFileManagerDelegate> delegate);
    std::shared_ptr<KQFileManagerDelegate> delegate() const;

    // Follows symbolic links, as a later open would.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;

    // Attributes apply to every directory this call creates. Owner "owner"
    // (the system's account) is the root's owner, i.e. the current user.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediates, const KQDictionary& attributes,
                               KQErrorRef* error = nullptr);
    // Removes files, links (never their targets) and whole directory trees.
    bool removeItemAtPath(const std::string& path, KQErrorRef* error = nullptr);

    bool writeData(const KQData& data, const std::string& path, uint32_t options = 0, KQErrorRef* error = nullptr);
    std::optional<KQData> contentsAtPath(const std::string& path, KQErrorRef* error = nullptr) const;

    // Names only, sorted bytewise (stable for tests and listings).
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path,
                                                                      KQErrorRef* error = nullptr) const;
    // Copy and move refuse an existing destination (KQFileWriteFileExistsError).
    bool copyItemAtPath(const std::string& source, const std::string& destination, KQErrorRef* error = nullptr);
    // With a delegate, a failed move asks it whether to try once more.
    bool moveItemAtPath(const std::string& source, const std::string& destination, KQErrorRef* error = nullptr);
    // A hard link at destination to the file at source; for a directory, a
    // tree of new directories holding hard links to its files (symbolic links
    // are made anew with the same text, never followed).
    bool linkItemAtPath(const std::string& source, const std::string& destination, KQErrorRef* error = nullptr);

    // A symbolic link at path pointing to destination, which must be an
    // absolute path under the state root (anything else is refused with
    // KQFileWriteInvalidFileNameError). An existing item at path is refused.
    bool createSymbolicLinkAtPath(const std::string& path, const std::string& destination,
                                  KQErrorRef* error = nullptr);
    // The text a symbolic link holds; nullopt when path is no link.
    std::optional<std::string> destinationOfSymbolicLinkAtPath(const std::string& path,
                                                               KQErrorRef* error = nullptr) const;
    // KQFileSize, KQFileModificationDate, KQFileType, KQFilePosixPermissions;
    // a symbolic link is described itself, not its target.
    std::optional<KQDictionary> attributesOfItemAtPath(const std::string& path, KQErrorRef* error = nullptr) const;

    // pathTemplate ends in "XXXXXX"; the directory is made with mode 0700.
    std::optional<std::string> createUniqueDirectory(const std::string& pathTemplate, KQErrorRef* error = nullptr);
    // "<root>/tmp", created on first use.
    std::string temporaryDirectory();
    // "<root>/tmp/<bundle identifier>", an app's own, created owner-only (0700) on first use.
    std::string temporaryDirectoryForApplication(const std::string& bundleIdentifier);
    // Bytes of every regular file below path (links not followed).
    std::optional<uint64_t> sizeOfDirectory(const std::string& path, KQErrorRef* error = nullptr) const;

    // The protection class name recorded with the file, if any.
    std::optional<std::string> protectionClassOfItemAtPath(const std::string& path) const;

    // Extended attributes in the "user." namespace (`name` without it). Where
    // the file system refuses them, the value lives in a side file: inside a
    // folder ".kqxattr.<name>", beside a file ".<file>.kqxattr.<name>".
    // Reading prefers the attribute, then the side file.
    std::optional<KQData> extendedAttributeAtPath(const std::string& path, const std::string& name) const;
    bool setExtendedAttributeAtPath(const std::string& path, const std::string& name, const KQData& value,
                                    KQErrorRef* error = nullptr);

protected:
    KQFileManager() = default;

private:
    bool moveOnce(const std::string& source, const std::string& destination, KQErrorRef* error);

    mutable std::mutex delegateMutex_;
    std::weak_ptr<KQFileManagerDelegate> delegate_;
};
