#pragma once
// Packs folders into ZIP archives and unpacks archives from the watch, on
// its own serial queue "com.orvane.qeld.zip-archivist". Extraction is
// confined (no links, no names outside the folder, capped size, count and
// ratio: the daemon settings "ArchiveMaxEntries", "ArchiveMaxBytes" and
// "ArchiveMaxCompressionRatio").
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/security/KQByteStream.h"

class QELDZIPArchivist : public KQObject {
    KQ_CLASS(QELDZIPArchivist, KQObject)
public:
    static std::shared_ptr<QELDZIPArchivist> init();
    // Synchronous; none (and an error line) when the archive cannot be made.
    std::optional<KQData> zippedDataForPath(const std::string& path);
    // Reads the stream and extracts it into the existing folder, on the
    // archivist's queue; the completion runs there with the outcome.
    void unzipStreamToPathCompletionHandler(std::shared_ptr<KQInputStream> stream, const std::string& path,
                                            std::function<void(bool success)> completion);

protected:
    QELDZIPArchivist();

private:
    KQQueueRef unzipQueue_;
};

// A fresh private folder (mode 0700) named by a new UUID in the temporary directory.
std::optional<std::string> QELDMakeTemporaryFolder();
