#pragma once

// The calling services' shared network-support object. Apps find it by class
// name (lookUp) as they would a framework they link only weakly; without it
// the network counts as unreachable. The test face makes it absent.

#include <memory>

#include "platform/core/KQObject.h"

class WXNetworkSupport : public KQObject {
    KQ_CLASS(WXNetworkSupport, KQObject)

public:
    // The class from the registry; none when the calling services are absent.
    static const KQClass* lookUp();
    static std::shared_ptr<WXNetworkSupport> sharedInstance();
    // A usable data network: any address is reachable.
    bool networkReachable() const;

protected:
    WXNetworkSupport() = default;
};

struct WXNetworkSupportTesting {
    static void setAbsent(bool absent);
};
