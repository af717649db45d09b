#pragma once

// The coalesced view of the call history.
//
// Coalescing strategy 0 keeps one row per call. Strategy 1 (the phone app's)
// folds a call into the row just newer than it when both have the same
// caller (handles compared as WXHandle equality), service provider and media
// type, both are missed or both are not, and both fall on the same UTC day.
// A row's date, status and read flag are its newest call's, its occurrences
// list every call it stands for, newest first, and it is unread while any of
// its calls is.
//
// `recentCalls` is newest first and never none (an empty array without
// calls); every change hands out a new array. Commands run asynchronously on
// the store's queue; after each change the controller posts, on the main
// queue with itself as object, the recent-calls notification and, when the
// unread count changed, the unread-count notification.

#include <atomic>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/telephony/QYRecentCall.h"

inline constexpr const char WXCallHistoryControllerRecentCallsDidChangeNotification[] =
    "WXCallHistoryControllerRecentCallsDidChangeNotification";
inline constexpr const char WXCallHistoryControllerUnreadCallCountDidChangeNotification[] =
    "WXCallHistoryControllerUnreadCallCountDidChangeNotification";

using QYRecentCallArray = std::shared_ptr<const std::vector<QYRecentCallRef>>;

enum class WXCallHistoryCoalescingStrategy : int64_t { None = 0, Collapsing = 1 };

// Options mask: each bit shows one kind of call, and a call whose kind's bit is
// clear is left out (so no options show nothing).
inline constexpr uint64_t WXCallHistoryControllerOptionsNone = 0;
inline constexpr uint64_t WXCallHistoryControllerOptionsOcutelAudioCalls = 1u << 0;
inline constexpr uint64_t WXCallHistoryControllerOptionsOcutelVideoCalls = 1u << 1;
inline constexpr uint64_t WXCallHistoryControllerOptionsTelephonyCalls = 1u << 2;
// Calls of every provider other than the telephone and video-calling services.
inline constexpr uint64_t WXCallHistoryControllerOptionsOtherProviderCalls = 1u << 3;
inline constexpr uint64_t WXCallHistoryControllerOptionsAllCalls =
    WXCallHistoryControllerOptionsOcutelAudioCalls | WXCallHistoryControllerOptionsOcutelVideoCalls |
    WXCallHistoryControllerOptionsTelephonyCalls | WXCallHistoryControllerOptionsOtherProviderCalls;

class WXCallHistoryController : public KQObject {
    KQ_CLASS(WXCallHistoryController, KQObject)

public:
    static std::shared_ptr<WXCallHistoryController> initWithCoalescingStrategyOptions(
        WXCallHistoryCoalescingStrategy strategy, uint64_t options);
    // Strategy 1, every call shown.
    static std::shared_ptr<WXCallHistoryController> sharedController();
    ~WXCallHistoryController() override;

    WXCallHistoryCoalescingStrategy coalescingStrategy() const { return strategy_; }
    uint64_t options() const { return options_.load(); }
    // Replaces the options; rows already read keep theirs until the next change.
    void setOptions(uint64_t options) { options_ = options; }

    QYRecentCallArray recentCalls() const;
    // Unread calls (every call of a row counts).
    uint64_t unreadCallCount() const;

    void deleteRecentCalls(const std::vector<QYRecentCallRef>& calls);
    void deleteAllRecentCalls();
    void markRecentCallsAsRead();
    // Video calls stay unread.
    void markRecentAudioCallsAsRead();

    // Whether `succeeding` (older) may fold into `preceding` (newer) under this strategy.
    bool canCoalesceCallWithCall(const QYRecentCall& preceding, const QYRecentCall& succeeding) const;
    // Folds when it may; true when `preceding` now stands for both.
    bool coalesceCallWithCall(QYRecentCall& preceding, const QYRecentCall& succeeding) const;

    struct State;

protected:
    WXCallHistoryController() = default;

private:
    void rebuild(bool forceUnread);
    friend struct WXTelephonyServiceAccess;

    WXCallHistoryCoalescingStrategy strategy_ = WXCallHistoryCoalescingStrategy::Collapsing;
    std::atomic<uint64_t> options_{0};
    std::shared_ptr<State> state_;
};
using WXCallHistoryControllerRef = std::shared_ptr<WXCallHistoryController>;
