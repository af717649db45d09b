#include "twinsync/core/XTDActivityInfosInDirectory.h"

#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"

std::vector<XTDActivityInfoRef> XTDActivityInfosInDirectory(const std::string& directory) {
    std::vector<XTDActivityInfoRef> infos;
    auto fm = KQFileManager::defaultManager();
    auto names = fm->contentsOfDirectoryAtPath(directory);
    if (!names) return infos;
    for (const auto& name : *names) {
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".plist") != 0) continue;
        const std::string path = directory + "/" + name;
        bool isDirectory = false;
        if (!fm->fileExistsAtPath(path, &isDirectory) || isDirectory) continue;
        KQValue plist = KQPlist::read(path);
        if (!plist.isDictionary()) continue;
        if (auto info = XTYActivityInfo::activityWithPlist(plist)) infos.push_back(info);
    }
    return infos;
}
