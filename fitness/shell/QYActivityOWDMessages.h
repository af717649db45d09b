#pragma once

// The two usage metrics of sharing and friend changes.
// Share event: 1 timestamp (uint64), 2 item (enum), 3 shareDestination (enum).
// Friend-change event: 1 timestamp (uint64), 2 action (enum, 1 when absent),
// 3 daysSinceFriendAdded (int64).

#include <cstdint>
#include <string>

#include "platform/proto/WPCodable.h"

enum class QYActivityOWDShareItem : int32_t { Rings = 0, Workout = 1, Achievement = 2 };
enum class QYActivityOWDShareDestination : int32_t { Other = 0, Email = 1, Messages = 2 };
enum class QYActivityOWDFriendAction : int32_t { Add = 1, Remove = 2, Hide = 3, Unhide = 4 };

// Names by value; "(unknown: %i)" outside the table. From a name: the value,
// 0 (share tables) or 1 (action) for a name not in the table.
std::string QYActivityOWDShareItemAsString(int32_t value);
int32_t QYActivityOWDShareItemFromString(const std::string& name);
std::string QYActivityOWDShareDestinationAsString(int32_t value);
int32_t QYActivityOWDShareDestinationFromString(const std::string& name);
std::string QYActivityOWDFriendActionAsString(int32_t value);
int32_t QYActivityOWDFriendActionFromString(const std::string& name);

class QYActivityOWDActivityCompanionShareEvent : public WPCodable {
    KQ_CLASS(QYActivityOWDActivityCompanionShareEvent, WPCodable)
    WP_MESSAGE_FACTORIES(QYActivityOWDActivityCompanionShareEvent)

public:
    uint64_t timestamp() const { return timestamp_.value; }
    void setTimestamp(uint64_t v) { timestamp_.set(v); }
    bool hasTimestamp() const { return timestamp_.has; }
    QYActivityOWDShareItem item() const { return item_.has ? item_.value : QYActivityOWDShareItem::Rings; }
    void setItem(QYActivityOWDShareItem v) { item_.set(v); }
    bool hasItem() const { return item_.has; }
    QYActivityOWDShareDestination shareDestination() const {
        return shareDestination_.has ? shareDestination_.value : QYActivityOWDShareDestination::Other;
    }
    void setShareDestination(QYActivityOWDShareDestination v) { shareDestination_.set(v); }
    bool hasShareDestination() const { return shareDestination_.has; }

    const WPFieldTable& fieldTable() const override;

protected:
    QYActivityOWDActivityCompanionShareEvent() = default;

private:
    WPOptional<uint64_t> timestamp_;
    WPOptional<QYActivityOWDShareItem> item_;
    WPOptional<QYActivityOWDShareDestination> shareDestination_;
};

class QYActivityOWDActivityCompanionFriendChangeEvent : public WPCodable {
    KQ_CLASS(QYActivityOWDActivityCompanionFriendChangeEvent, WPCodable)
    WP_MESSAGE_FACTORIES(QYActivityOWDActivityCompanionFriendChangeEvent)

public:
    uint64_t timestamp() const { return timestamp_.value; }
    void setTimestamp(uint64_t v) { timestamp_.set(v); }
    bool hasTimestamp() const { return timestamp_.has; }
    QYActivityOWDFriendAction action() const { return action_.has ? action_.value : QYActivityOWDFriendAction::Add; }
    void setAction(QYActivityOWDFriendAction v) { action_.set(v); }
    bool hasAction() const { return action_.has; }
    int64_t daysSinceFriendAdded() const { return daysSinceFriendAdded_.value; }
    void setDaysSinceFriendAdded(int64_t v) { daysSinceFriendAdded_.set(v); }
    bool hasDaysSinceFriendAdded() const { return daysSinceFriendAdded_.has; }

    const WPFieldTable& fieldTable() const override;

protected:
    QYActivityOWDActivityCompanionFriendChangeEvent() = default;

private:
    WPOptional<uint64_t> timestamp_;
    WPOptional<QYActivityOWDFriendAction> action_;
    WPOptional<int64_t> daysSinceFriendAdded_;
};
