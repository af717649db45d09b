#pragma once

// Where the connectivity framework keeps an app's exchanged content inside
// its data container, per pairing: everything lives under
// "<container>/Library/Wristlane/<pairing ID>/". A pairing ID that is not
// canonical UUID text has no folders.

#include <optional>
#include <string>

// "<…>/Inbox/ApplicationContext": the newest received application context.
std::optional<std::string> JVInboxAppContextFolderURLInContainer(const std::string& container, const std::string& pairingID);
// "<…>/Inbox/Files": received files, one folder per file identifier.
std::optional<std::string> JVTransferredFilesURLInContainer(const std::string& container, const std::string& pairingID);
// "<…>/Inbox/FileRecords": records of received files.
std::optional<std::string> JVSessionFilesURLInContainer(const std::string& container, const std::string& pairingID);
// "<…>/Inbox/UserInfo": received user info.
std::optional<std::string> JVTransferredUserInfoInboxURLInContainer(const std::string& container,
                                                                    const std::string& pairingID);
// "<…>/Outbox/Files": the app's outgoing file transfers.
std::optional<std::string> JVFileTransfersURLInContainer(const std::string& container, const std::string& pairingID);
// "<…>/Outbox/UserInfo": the app's outgoing user-info transfers.
std::optional<std::string> JVUserInfoTransfersInContainer(const std::string& container, const std::string& pairingID);

// The path with links resolved lies strictly inside `folder` (links resolved too).
bool JVPathLiesInsideFolder(const std::string& path, const std::string& folder);
