#pragma once

// Sends the fitness app's share and friend-change metrics on the app's
// diagnostics metrics connection; a missing connection or container is
// logged and the event dropped.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "fitness/shell/QYActivityOWDMessages.h"

inline constexpr uint32_t kQYShareMetricIdentifier = 0x430002;
inline constexpr uint32_t kQYFriendChangeMetricIdentifier = 0x430005;

class FitnessOWDReporter : public KQObject {
    KQ_CLASS(FitnessOWDReporter, KQObject)

public:
    static std::shared_ptr<FitnessOWDReporter> initWithServerConnection(std::shared_ptr<OWDServerConnection> connection);
    static std::shared_ptr<FitnessOWDReporter> sharedOWDReporter();
    static void setSharedOWDReporter(std::shared_ptr<FitnessOWDReporter> reporter);

    const std::shared_ptr<OWDServerConnection>& serverConnection() const { return connection_; }

    // Item 0 rings, 1 workout, 2 award; the share sheet's activity type, or none.
    void reportSharingItemActivityType(int32_t item, const std::optional<std::string>& activityType);
    // Action 1 add, 2 remove, 3 hide, 4 unhide; the date the friendship began, or none.
    void reportFriendChangeActionRelationshipStartDate(int32_t action, const std::optional<KQDate>& startDate);

protected:
    FitnessOWDReporter() = default;

private:
    void send(uint32_t identifier, std::shared_ptr<WPCodable> event);
    std::shared_ptr<OWDServerConnection> connection_;
};
