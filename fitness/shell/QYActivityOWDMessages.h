/*
 * Declares the metrics' enumerations and three messages built on WPCodable. A message stores each
 * field as a value with a presence flag: setters go through set(), the has methods report the
 * flag, and enum getters put a default in place of an absent value. fieldTable() gives the base
 * class its view of the same members, so accessors and table must agree on them.
 */
#pragma once

// The usage metrics of tab visits, sharing and friend changes.
// Tab visit: 1 timestamp (uint64), 2 tab (enum), 3 visitDuration (enum),
// 4 didScroll (bool), 5 childViewVisits (int64).
// Share event: 1 timestamp (uint64), 2 item (enum), 3 shareDestination (enum).
// Friend-change event: 1 timestamp (uint64), 2 action (enum, 1 when absent),
// 3 daysSinceFriendAdded (int64).

#include <cstdint>
#include <string>

#include "platform/proto/WPCodable.h"

// The numbers are the values stored in the messages, so existing ones must keep their meaning.
enum class QYActivityOWDActivityTab : int32_t { History = 0, Workouts = 1, Achievements = 2, Sharing = 3 };
enum class QYActivityOWDVisitDuration : int32_t { LessThan5 = 0, Range5To60 = 1, MoreThan60 = 2 };
// The name functions take int32_t rather than the enum, which lets them answer for values that
// have no enumerator.
std::string QYActivityOWDActivityTabAsString(int32_t value);
std::string QYActivityOWDVisitDurationAsString(int32_t value);

enum class QYActivityOWDShareItem : int32_t { Rings = 0, Workout = 1, Achievement = 2 };
enum class QYActivityOWDShareDestination : int32_t { Other = 0, Email = 1, Messages = 2 };
// There is no enumerator for 0, so the default for an absent action has to be a real one, Add.
enum class QYActivityOWDFriendAction : int32_t { Add = 1, Remove = 2, Hide = 3, Unhide = 4 };

// Names by value; "(unknown: %i)" outside the table. From a name: the value,
// 0 (share tables) or 1 (action) for a name not in the table.
std::string QYActivityOWDShareItemAsString(int32_t value);
int32_t QYActivityOWDShareItemFromString(const std::string& name);
std::string QYActivityOWDShareDestinationAsString(int32_t value);
// "Other" and an unknown name both give 0.
int32_t QYActivityOWDShareDestinationFromString(const std::string& name);
std::string QYActivityOWDFriendActionAsString(int32_t value);
// An unknown name gives 1, which is Add; compare the name itself where the difference matters.
int32_t QYActivityOWDFriendActionFromString(const std::string& name);

// One act of sharing: what was shared, where to and when. All fields are optional, and a new event
// has none of them set by its constructor.
class QYActivityOWDActivityCompanionShareEvent : public WPCodable {
    KQ_CLASS(QYActivityOWDActivityCompanionShareEvent, WPCodable)
    WP_MESSAGE_FACTORIES(QYActivityOWDActivityCompanionShareEvent)

public:
    // Returns the stored value without looking at the flag; hasTimestamp() tells whether it was
    // set.
    uint64_t timestamp() const { return timestamp_.value; }
    void setTimestamp(uint64_t v) { timestamp_.set(v); }
    bool hasTimestamp() const { return timestamp_.has; }
    // An absent item reads as Rings, so hasItem() is needed to tell it from a Rings that was set.
    QYActivityOWDShareItem item() const { return item_.has ? item_.value : QYActivityOWDShareItem::Rings; }
    void setItem(QYActivityOWDShareItem v) { item_.set(v); }
    bool hasItem() const { return item_.has; }
    // Absent reads as Other, the enumerator with value 0.
    QYActivityOWDShareDestination shareDestination() const {
        return shareDestination_.has ? shareDestination_.value : QYActivityOWDShareDestination::Other;
    }
    void setShareDestination(QYActivityOWDShareDestination v) { shareDestination_.set(v); }
    bool hasShareDestination() const { return shareDestination_.has; }

    // The table names the private members below; renaming or retyping one means changing its entry
    // too.
    const WPFieldTable& fieldTable() const override;

protected:
    // Protected, so that instances come from the factories the macro above declares.
    QYActivityOWDActivityCompanionShareEvent() = default;

private:
    WPOptional<uint64_t> timestamp_;
    WPOptional<QYActivityOWDShareItem> item_;
    WPOptional<QYActivityOWDShareDestination> shareDestination_;
};

// One change to a friend, with the age of the friendship in days. It differs from the share event
// in its default: the enum starts at 1.
class QYActivityOWDActivityCompanionFriendChangeEvent : public WPCodable {
    KQ_CLASS(QYActivityOWDActivityCompanionFriendChangeEvent, WPCodable)
    WP_MESSAGE_FACTORIES(QYActivityOWDActivityCompanionFriendChangeEvent)

public:
    uint64_t timestamp() const { return timestamp_.value; }
    void setTimestamp(uint64_t v) { timestamp_.set(v); }
    bool hasTimestamp() const { return timestamp_.has; }
    // Add stands in for an absent action, so an event without one looks like an added friend
    // unless hasAction() is checked.
    QYActivityOWDFriendAction action() const { return action_.has ? action_.value : QYActivityOWDFriendAction::Add; }
    void setAction(QYActivityOWDFriendAction v) { action_.set(v); }
    bool hasAction() const { return action_.has; }
    // Passes on the stored number as it is. Zero can be a real count, so use
    // hasDaysSinceFriendAdded() to find out whether it was given.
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

// One visit to a tab: which one, how long in coarse steps, whether it was scrolled and how many
// child views were visited.
class QYActivityOWDActivityCompanionTabVisitEvent : public WPCodable {
    KQ_CLASS(QYActivityOWDActivityCompanionTabVisitEvent, WPCodable)
    WP_MESSAGE_FACTORIES(QYActivityOWDActivityCompanionTabVisitEvent)

public:
    uint64_t timestamp() const { return timestamp_.value; }
    void setTimestamp(uint64_t v) { timestamp_.set(v); }
    bool hasTimestamp() const { return timestamp_.has; }
    // Absent reads as History, the enumerator with value 0.
    QYActivityOWDActivityTab tab() const { return tab_.has ? tab_.value : QYActivityOWDActivityTab::History; }
    void setTab(QYActivityOWDActivityTab v) { tab_.set(v); }
    bool hasTab() const { return tab_.has; }
    // Absent reads as LessThan5, which is also a real answer; hasVisitDuration() separates the
    // two.
    QYActivityOWDVisitDuration visitDuration() const { return visitDuration_.has ? visitDuration_.value : QYActivityOWDVisitDuration::LessThan5; }
    void setVisitDuration(QYActivityOWDVisitDuration v) { visitDuration_.set(v); }
    bool hasVisitDuration() const { return visitDuration_.has; }
    // False alone does not show that scrolling was recorded as absent; hasDidScroll() says whether
    // the field was set.
    bool didScroll() const { return didScroll_.value; }
    void setDidScroll(bool v) { didScroll_.set(v); }
    bool hasDidScroll() const { return didScroll_.has; }
    int64_t childViewVisits() const { return childViewVisits_.value; }
    void setChildViewVisits(int64_t v) { childViewVisits_.set(v); }
    bool hasChildViewVisits() const { return childViewVisits_.has; }

    const WPFieldTable& fieldTable() const override;

protected:
    QYActivityOWDActivityCompanionTabVisitEvent() = default;

private:
    // The flag inside each WPOptional is what separates "not recorded" from a recorded zero or
    // false, so assign through the setters and not to value alone.
    WPOptional<uint64_t> timestamp_;
    WPOptional<QYActivityOWDActivityTab> tab_;
    WPOptional<QYActivityOWDVisitDuration> visitDuration_;
    WPOptional<bool> didScroll_;
    WPOptional<int64_t> childViewVisits_;
};
