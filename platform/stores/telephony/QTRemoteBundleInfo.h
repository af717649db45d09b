#pragma once

// The telephony service's connection, as far as the watch's carrier bundle
// goes: a connection opened for the paired watch answers, synchronously, the
// carrier bundle information of the watch's SIM ("kCarrier" holding
// "CarrierName" and "BundleVersion"). The test face scripts whether a
// connection opens and what the query answers.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// A failed call: a domain and a code, both zero on success.
struct QTServerError {
    int32_t domain = 0;
    int32_t code = 0;
    explicit operator bool() const { return domain != 0 || code != 0; }
};

class QTServerConnection : public KQObject {
    KQ_CLASS(QTServerConnection, KQObject)

public:
    // None when the telephony service cannot be reached.
    static std::shared_ptr<QTServerConnection> create();
    QTServerError copyRemoteBundleInfo(KQDictionary& info);

protected:
    QTServerConnection() = default;
};

namespace QTRemoteBundleInfoTesting {
void setConnectionOpens(bool opens);
void setRemoteBundleInfo(std::optional<KQDictionary> info, QTServerError error = {});
int connectionsOpened();
}  // namespace QTRemoteBundleInfoTesting
