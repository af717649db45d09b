/*
 * Builds the per-pairing folder paths inside an app's container and tests whether a path lies
 * within a folder. The path builders all go through one helper and only form text, touching no
 * disk, while the containment test resolves real files and so needs both paths to exist.
 */
#include "platform/kits/connectivity/JVContainerFolders.h"

#include <filesystem>

#include "platform/core/KQUUID.h"

namespace {

std::optional<std::string> folder(const std::string& container, const std::string& pairingID, const char* leaf) {
    // The UUID check also keeps text such as "../x" from becoming a path component.
    if (container.empty() || !KQUUID::initWithUUIDString(pairingID)) return std::nullopt;
    // Trailing slashes are trimmed so that "/data/app//" and "/data/app" give the same folder; the
    // size test keeps a lone "/" from becoming empty.
    std::string base = container;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Library/Wristlane/" + pairingID + "/" + leaf;
}

}  // namespace

std::optional<std::string> JVInboxAppContextFolderURLInContainer(const std::string& c, const std::string& p) {
    return folder(c, p, "Inbox/ApplicationContext");
}
std::optional<std::string> JVTransferredFilesURLInContainer(const std::string& c, const std::string& p) {
    return folder(c, p, "Inbox/Files");
}
std::optional<std::string> JVSessionFilesURLInContainer(const std::string& c, const std::string& p) {
    return folder(c, p, "Inbox/FileRecords");
}
std::optional<std::string> JVTransferredUserInfoInboxURLInContainer(const std::string& c, const std::string& p) {
    return folder(c, p, "Inbox/UserInfo");
}
std::optional<std::string> JVFileTransfersURLInContainer(const std::string& c, const std::string& p) {
    return folder(c, p, "Outbox/Files");
}
std::optional<std::string> JVUserInfoTransfersInContainer(const std::string& c, const std::string& p) {
    return folder(c, p, "Outbox/UserInfo");
}

bool JVPathLiesInsideFolder(const std::string& path, const std::string& folderPath) {
    std::error_code ec;
    // canonical fails for a path that does not exist, so a missing file or folder answers false.
    auto file = std::filesystem::canonical(path, ec);
    if (ec) return false;
    auto base = std::filesystem::canonical(folderPath, ec);
    if (ec) return false;
    // Compares whole path components, not characters: for base /a/b, /a/b/f is inside, /a/bc/f is
    // not because "bc" differs from "b", and /a/b itself is not because nothing follows the base.
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return b == base.end() && f != file.end();
}
