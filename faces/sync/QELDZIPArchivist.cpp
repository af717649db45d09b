/*
 * Packs a folder into ZIP data on the calling thread and unpacks a stream on a serial queue, so
 * extractions run one after another. An unpack gathers the whole stream in memory under the size
 * cap, then passes the bytes and the same caps to the extractor. The caps are read from
 * preferences at the start of each unpack, so a changed setting takes effect with the next one.
 */
#include "faces/sync/QELDZIPArchivist.h"

#include "platform/core/KQUUID.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/prefs/KQPreferences.h"

namespace {

KQLogHandle logArchive() { return QELLoggingObjectForDomain(1); }

KQZipLimits limits() {
    KQZipLimits limits;
    auto prefs = KQPreferences::sharedInstance();
    auto read = [&](const char* key, uint64_t& value) {
        int64_t set = prefs->integerForKey(QELDaemonPreferencesDomain, key);
        // Zero or negative settings leave the default limit standing; cast to unsigned, -1 would
        // become an enormous cap.
        if (set > 0) value = static_cast<uint64_t>(set);
    };
    read("ArchiveMaxEntries", limits.maxEntries);
    read("ArchiveMaxBytes", limits.maxTotalBytes);
    read("ArchiveMaxCompressionRatio", limits.maxCompressionRatio);
    return limits;
}

}  // namespace

QELDZIPArchivist::QELDZIPArchivist() : unzipQueue_(KQQueue::serial("com.orvane.qeld.zip-archivist")) {}

std::shared_ptr<QELDZIPArchivist> QELDZIPArchivist::init() {
    return std::shared_ptr<QELDZIPArchivist>(new QELDZIPArchivist());
}

std::optional<KQData> QELDZIPArchivist::zippedDataForPath(const std::string& path) {
    std::string error;
    auto data = KQZipArchive::zippedDataForPath(path, &error);
    if (!data) KQLogError(logArchive(), "Error copying/zipping: %@", error);
    return data;
}

void QELDZIPArchivist::unzipStreamToPathCompletionHandler(std::shared_ptr<KQInputStream> stream, const std::string& path,
                                                          std::function<void(bool)> completion) {
    unzipQueue_->async([stream, path, completion = std::move(completion)] {
        KQZipLimits caps = limits();
        KQData data;
        uint8_t buffer[65536];
        long got = 0;
        while (stream && (got = stream->read(buffer, sizeof buffer)) > 0) {
            data.insert(data.end(), buffer, buffer + got);
            // The cap on unpacked bytes bounds the packed input too. It is tested after each
            // append, so the buffer passes it by at most one 65536-byte read. Setting got to -1
            // makes an oversized stream end like a failed read.
            if (data.size() > caps.maxTotalBytes) {
                got = -1;
                break;
            }
        }
        bool ok = false;
        std::string error = "unreadable stream";
        // Only a stream read to its end, with got at 0, is extracted. A null stream also leaves
        // got at 0, hence the second test of the pointer.
        if (stream && got == 0) ok = KQZipArchive::unzipDataToPath(data, path, caps, &error);
        if (!ok) KQLogError(logArchive(), "Error unzipping to %@: %@", path, error);
        if (completion) completion(ok);
    });
}

std::optional<std::string> QELDMakeTemporaryFolder() {
    auto files = KQFileManager::defaultManager();
    std::string path = files->temporaryDirectory() + "/" + KQUUID::UUID().UUIDString();
    files->removeItemAtPath(path);
    KQErrorRef error;
    if (!files->createDirectoryAtPath(path, true, KQDictionary{{KQFilePosixPermissions, 0700}}, &error)) {
        KQLogError(logArchive(), "Unable to create folder %@: %@", path, error ? error->description() : std::string());
        return std::nullopt;
    }
    return path;
}
