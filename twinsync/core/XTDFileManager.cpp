#include "twinsync/core/XTDFileManager.h"

#include <cstdlib>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYDefines.h"

KQ_REGISTER_CLASS(XTDFileManager)

std::shared_ptr<XTDFileManager> XTDFileManager::defaultManager() {
    return KQShared<XTDFileManager>::get([] { return init(); });
}

std::shared_ptr<XTDFileManager> XTDFileManager::init() {
    std::optional<std::string> storePath;
    VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
        [&](const std::optional<std::string>& path, const std::optional<KQUUID>&) { storePath = path; });
    if (!storePath || storePath->empty()) {
        KQLogError(XTYDaemonLogFacility(), "Fatal error: pairing store path was nil for XTDFileManager.");
        std::exit(0);
    }
    return std::shared_ptr<XTDFileManager>(new XTDFileManager(KQURL::fileURLWithPath(*storePath + "/TwinSync/")));
}

void XTDFileManager::createParentDirectoryOfURL(const KQURL& url) {
    const std::string& path = url.path();
    auto slash = path.find_last_of('/');
    std::string parent = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    KQFileManager::defaultManager()->createDirectoryAtPath(parent, true, {}, nullptr);
}
