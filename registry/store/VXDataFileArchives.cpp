/*
 * Reads a whole file and decodes one object from it, turning a decoder's KQException into text in
 * the result, so callers test fields and need no catch.
 */
#include "registry/store/VXDataFileArchives.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQFileManager.h"

VXArchiveReadResult VXReadArchivedObject(const std::string& path, const char* className) {
    VXArchiveReadResult result;
    auto data = KQFileManager::defaultManager()->contentsAtPath(path, &result.error);
    if (!data) return result;
    KQClassSet allowed;
    // An unknown class name leaves the set empty; the read still goes on.
    if (const KQClass* cls = KQClass::named(className)) allowed.insert(cls);
    try {
        result.object = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising(allowed, *data).objectValue();
    } catch (const KQException& e) {
        result.exception = e.reason();
    }
    return result;
}
