#pragma once

// Moves a registry left at the legacy path, with everything in it, into the
// pairing data store. A folder already at the destination gives way to the
// one from the old path. Reports only through the log.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/fs/KQFileManager.h"

class QIJLibraryPathMigrator : public KQObject, public KQFileManagerDelegate {
    KQ_CLASS(QIJLibraryPathMigrator, KQObject)

public:
    static std::shared_ptr<QIJLibraryPathMigrator> initWithSourceURLDestinationURL(std::string source,
                                                                                  std::string destination);

    const std::string& sourceURL() const { return sourceURL_; }
    const std::string& destinationURL() const { return destinationURL_; }

    void migrate();
    bool fileManagerShouldProceedAfterErrorMovingItem(KQFileManager& manager, const KQErrorRef& error,
                                                      const std::string& source,
                                                      const std::string& destination) override;

protected:
    QIJLibraryPathMigrator() = default;

private:
    std::string sourceURL_;
    std::string destinationURL_;
};
