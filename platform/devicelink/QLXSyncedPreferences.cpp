/*
 * Gives QEJManager a transport that sends each sync request as a property list over one
 * device-link service, to the device the request names or else to the default paired one.
 */
#include "platform/devicelink/QLXSyncedPreferences.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXPropertyList.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXService.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/QEJManager.h"

void QLXSyncedPreferences::install() {
    // Created on the first call and kept for the life of the process. Static storage is also what
    // lets the lambda use it without a capture.
    static QLXServiceRef service = QLXService::initWithService(QEJSyncedPreferencesServiceName);
    QEJManager::setTransport([](const QEJSyncRequest& request) {
        static KQLogHandle log = KQLogCreate("com.kq.devicelink", "syncedpreferences");
        KQErrorRef error;
        // A failed send is logged and goes no further: the transport returns nothing, so the
        // manager is not told and no retry happens here.
        if (!QLXSendPropertyList(service, request.plist(),
                                 request.linkDevice ? QLXDestinationForBluetoothIdentifier(*request.linkDevice)
                                                    : std::string(QLXDefaultPairedDevice),
                                 &error))
            KQLogError(log, "could not send synced domain %{public}@: %{public}@", request.domain,
                       error ? error->description() : std::string());
    });
}
