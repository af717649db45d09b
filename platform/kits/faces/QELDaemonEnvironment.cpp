/*
 * Reads the face preferences domain for the snapshot testing switch and the locale override, and
 * hands out the shared companion app library. The preferences are looked up at each call, with
 * nothing cached here.
 */
#include "platform/kits/faces/QELDaemonEnvironment.h"

#include "platform/core/KQShared.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(QELCompanionAppLibrary)

const char* const QELDaemonDidLaunchKelpraNotification = "com.orvane.veskatimekit.daemon-did-launch";
const char* const QELFaceSnapshotConnService = "com.orvane.veskatimekit.facesnapshot";
const char* const QELComplicationColletionIdentiferRemoteComplications = "RemoteComplications";

bool QELDebugDaemonRunningSnapshotTestingTool() {
    return KQPreferences::sharedInstance()->boolForKey(QELFacePreferencesDomain, "RunningSnapshotTestingTool");
}

void QELDebugLoadLocaleOverride() {
    auto identifier = KQPreferences::sharedInstance()->stringForKey(QELFacePreferencesDomain, "LocaleOverride");
    // An empty string counts as unset, so clearing the preference to "" leaves the current locale
    // alone.
    if (identifier && !identifier->empty()) KQLocale::setCurrentLocaleIdentifier(*identifier);
}

std::shared_ptr<QELCompanionAppLibrary> QELCompanionAppLibrary::sharedAppLibrary() {
    // The protected constructor is reachable from this lambda because it is written inside a
    // member.
    return KQShared<QELCompanionAppLibrary>::get([] {
        return std::shared_ptr<QELCompanionAppLibrary>(new QELCompanionAppLibrary());
    });
}
