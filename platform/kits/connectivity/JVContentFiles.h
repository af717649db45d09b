#pragma once

// The connectivity framework's content records inside an app's container:
// file names, result keys, the received-file record, the type-9 user-info
// message, the content index and the complication identifier. Values ours;
// the daemon and the app side use the same ones.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/connectivity/JVDProtoUserInfoTransfer.h"

inline constexpr const char JVApplicationContextFileName[] = "ApplicationContext.data";
inline constexpr const char JVSessionFilePersistentFileName[] = "SessionFile.archive";
inline constexpr const char JVUserInfoTransferObjectFileName[] = "UserInfoTransfer.archive";
inline constexpr const char JVComplicationUserInfoIDFileName[] = "CurrentComplicationUserInfoID";
inline constexpr const char JVFileTransferDataFileName[] = "FileTransfer.archive";
inline constexpr const char JVFileTransferResultsFileName[] = "FileTransferResult.archive";
inline constexpr const char JVUserInfoTransferResultsFileName[] = "UserInfoTransferResult.archive";
inline constexpr const char JVUserInfoTransferWireDataFileName[] = "UserInfoTransfer.wire";
inline constexpr const char JVContentIndexFileName[] = "ContentIndex.plist";
inline constexpr const char JVFileTransferResultErrorKey[] = "JVFileTransferResultError";
inline constexpr const char JVUserInfoTransferResultErrorKey[] = "JVUserInfoTransferResultError";

// The type-9 bytes: version 1, the user info and the transfer identifier.
KQData JVUserInfoTransferProtobufData(const KQData& userInfoData, const std::string& transferIdentifier);

// A user-info dictionary travels as a binary property list; its data must read back as a dictionary.
bool JVIsUserInfoData(const KQData& data, KQErrorRef* error);

// A received file: its identifier, the stored file's path and the app's metadata.
class JVSessionFile : public KQObject, public KQSecureCoding {
    KQ_CLASS(JVSessionFile, KQObject)

public:
    static std::shared_ptr<JVSessionFile> initWithIdentifierRelativePath(std::string identifier, std::string path);
    static std::shared_ptr<JVSessionFile> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    std::string description() const override;

    // False (and `error`) when the data is not a user-info dictionary.
    bool updateUserInfoDataError(const KQData& data, KQErrorRef* error);

    std::string identifier;
    std::string relativePath;
    std::optional<KQData> userInfoData;

protected:
    JVSessionFile() = default;
};

// The identifier under which an app's current complication user info
// travels, made from its transfer identifier, and back (canonical UUID text
// only; the last group's digits are complemented).
std::optional<std::string> JVComplicationIdentifierFromTransferIdentifier(const std::string& transferIdentifier);
std::optional<std::string> JVTransferIdentifierFromComplicationIdentifier(const std::string& complicationIdentifier);

// The identifiers of stored items an app has not taken yet, kept in
// `JVContentIndexFileName` inside the index's folder (a binary property list
// array, written in one atomic step with complete-until-first-user-authentication).
class JVContentIndex : public KQObject {
    KQ_CLASS(JVContentIndex, KQObject)

public:
    static std::shared_ptr<JVContentIndex> initWithContainingFolder(std::string folder);
    // False when the index file cannot be written.
    bool addContentIdentifier(const std::string& identifier);
    bool removeContentIdentifier(const std::string& identifier);
    // What the file holds now (what the app side reads).
    std::set<std::string> contentIdentifiers() const;
    void invalidate() { invalidated_ = true; }
    bool isInvalidated() const { return invalidated_; }
    const std::string& folder() const { return folder_; }
    std::string description() const override;

protected:
    JVContentIndex() = default;

private:
    bool write(const std::set<std::string>& identifiers);
    std::string folder_;
    bool invalidated_ = false;
};
