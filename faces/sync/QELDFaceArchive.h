#pragma once
// A face as a ZIP archive ("face.json" and, when the face has resources, a
// "Resources" folder), and the internal builds' offer to file a bug report.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "faces/sync/QELDZIPArchivist.h"
#include "platform/kits/faces/QELFace.h"
#include "platform/kits/faces/ZLVDevice.h"

std::shared_ptr<QELDZIPArchivist> QELDSharedZIPArchivist();

// None for no face, when the JSON cannot be made or "face.json" cannot be
// written, or when no archive results. Missing resources are left out.
std::optional<KQData> QELDZippedDataForFace(const std::shared_ptr<QELFace>& face,
                                            std::shared_ptr<QELDZIPArchivist> archivist = nullptr);

// The completion runs once, on the archivist's queue: the face and the
// folder it was unpacked into (the caller owns the folder), or none and none.
using QELDFaceFromArchiveCompletion =
    std::function<void(const std::shared_ptr<QELFace>& face, const std::optional<std::string>& folder)>;
void QELDCreateFaceFromZippedData(const KQData& data, std::shared_ptr<ZLVDevice> device, bool forMigration,
                                  QELDFaceFromArchiveCompletion completion,
                                  std::shared_ptr<QELDZIPArchivist> archivist = nullptr);

// Internal builds only; returns at once. The bug reporter's URL scheme and
// component are the daemon settings "BugReporterURLScheme" (default
// "snagbook"), "BugReporterComponentName" ("VeskaTimeKit") and
// "BugReporterComponentID" ("1").
void QELDPromptToFileBugReport(const std::string& alertTitle, const std::string& alertMessage,
                               const std::string& bugTitle);
