#pragma once
// What the face daemon's start-up asks of the watch-face framework: its
// launch notification, the snapshot service's name, the remote complications
// collection, the snapshot testing switch with its locale override, and the
// shared companion app library.
#include <memory>

#include "platform/core/KQObject.h"

extern const char* const QELDaemonDidLaunchKelpraNotification;  // "com.orvane.veskatimekit.daemon-did-launch"
extern const char* const QELFaceSnapshotConnService;             // "com.orvane.veskatimekit.facesnapshot"
// The complication stores that hold the watch apps' complications (spelling as the framework has it).
extern const char* const QELComplicationColletionIdentiferRemoteComplications;  // "RemoteComplications"

// The face domain's boolean "RunningSnapshotTestingTool".
bool QELDebugDaemonRunningSnapshotTestingTool();
// The face domain's string "LocaleOverride", when set, becomes the process's
// current locale; without it nothing changes.
void QELDebugLoadLocaleOverride();

// The framework's library of the companion app's faces, made once per process.
class QELCompanionAppLibrary : public KQObject {
    KQ_CLASS(QELCompanionAppLibrary, KQObject)
public:
    static std::shared_ptr<QELCompanionAppLibrary> sharedAppLibrary();

protected:
    QELCompanionAppLibrary() = default;
};
