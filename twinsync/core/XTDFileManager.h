#pragma once

// The coordinator's storage directory: "TwinSync" inside the active
// watch's pairing data store, fixed when the manager is made. Without a
// pairing data-store path there is nothing to keep files in: the process
// logs a fatal line and exits with status 0 (the launch host starts it
// again on its next event).

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"

class XTDFileManager : public KQObject {
    KQ_CLASS(XTDFileManager, KQObject)

public:
    static std::shared_ptr<XTDFileManager> defaultManager();
    static std::shared_ptr<XTDFileManager> init();

    const KQURL& storageURL() const { return storageURL_; }
    // Makes the directory a file at `url` goes into (errors ignored).
    static void createParentDirectoryOfURL(const KQURL& url);

protected:
    explicit XTDFileManager(KQURL storageURL) : storageURL_(std::move(storageURL)) {}

private:
    KQURL storageURL_;
};
