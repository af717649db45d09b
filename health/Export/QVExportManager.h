#pragma once

// What the tab bar's export flow asks of the export of all health data: one
// run at a time that hands back the archive's file URL (or none) once, on a
// background queue; a cancel; and the removal of the run's files. Writing
// the archive itself is not built yet, so a run here finds nothing to export
// and answers none.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/ui/UXActivityViewController.h"

class QVProfile;

class QVExportManager : public KQObject {
    KQ_CLASS(QVExportManager, KQObject)

public:
    using Completion = std::function<void(const std::optional<std::string>& fileURL)>;
    static std::shared_ptr<QVExportManager> initWithProfile(const std::shared_ptr<QVProfile>& profile);

    virtual void createExportFileWithCompletion(Completion completion);
    virtual void cancelCurrentExport() {}
    virtual bool cleanupExportFilesWithError(KQErrorRef* error);

protected:
    QVExportManager() = default;
    std::weak_ptr<QVProfile> profile_;
};

// The share sheet's item for the archive: its file URL and the subject a
// mail of it takes.
class QVExportSource : public KQObject {
    KQ_CLASS(QVExportSource, KQObject)

public:
    static std::shared_ptr<QVExportSource> initWithFileURLSubject(std::string fileURL, std::string subject);
    const std::string& fileURL() const { return fileURL_; }
    const std::string& subject() const { return subject_; }
    UXActivityItem activityItem() const;

protected:
    QVExportSource() = default;

private:
    std::string fileURL_, subject_;
};
