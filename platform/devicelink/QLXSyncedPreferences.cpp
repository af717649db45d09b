#include "platform/devicelink/QLXSyncedPreferences.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXService.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"

void QLXSyncedPreferences::install() {
    static QLXServiceRef service = QLXService::initWithService(QEJSyncedPreferencesServiceName);
    QEJManager::setTransport([](const QEJSyncRequest& request) {
        static KQLogHandle log = KQLogCreate("com.kq.devicelink", "syncedpreferences");
        auto data = KQPlist::dataFromValue(request.plist(), KQPlistFormat::Binary);
        std::string identifier;
        KQErrorRef error;
        if (!data || !service->sendDataToDestinationsPriorityOptionsIdentifierError(
                         *data,
                         KQSet{request.linkDevice ? QLXDestinationForBluetoothIdentifier(*request.linkDevice)
                                                  : std::string(QLXDefaultPairedDevice)},
                         QLXPriorityDefault, {}, &identifier, &error))
            KQLogError(log, "could not send synced domain %{public}@: %{public}@", request.domain,
                       error ? error->description() : std::string("not encodable"));
    });
}
