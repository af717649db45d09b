#pragma once

// The telephony service's search of recent calls: the call history's rows
// as results in sections of groups, each result a proxy that wraps one row.
// The answer comes on a background queue, with a success flag; a failed
// search answers no results. Items removed from a result set leave it only
// (the history keeps its calls).

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/telephony/QYRecentCall.h"

// A recent call as a search result.
class WXProxyRecentCall : public KQObject {
    KQ_CLASS(WXProxyRecentCall, KQObject)

public:
    static std::shared_ptr<WXProxyRecentCall> initWithRecentCall(QYRecentCallRef call);
    const QYRecentCallRef& recentCall() const { return call_; }

protected:
    WXProxyRecentCall() = default;

private:
    QYRecentCallRef call_;
};
using WXProxyRecentCallRef = std::shared_ptr<WXProxyRecentCall>;

struct WXSearchResultGroup {
    std::vector<std::shared_ptr<KQObject>> results;
};

class WXSearchResults : public KQObject {
    KQ_CLASS(WXSearchResults, KQObject)

public:
    static std::shared_ptr<WXSearchResults> initWithResultGroups(std::vector<WXSearchResultGroup> groups);
    int64_t numberOfSections() const;
    // A copy of the groups as they stand.
    std::vector<WXSearchResultGroup> resultGroups() const;
    // Drops the item from whichever group holds it.
    void removeSearchItem(const std::shared_ptr<KQObject>& item);

protected:
    WXSearchResults() = default;

private:
    mutable std::mutex mutex_;
    std::vector<WXSearchResultGroup> groups_;
};
using WXSearchResultsRef = std::shared_ptr<WXSearchResults>;

class WXSearchController : public KQObject {
    KQ_CLASS(WXSearchController, KQObject)

public:
    using Completion = std::function<void(bool success, WXSearchResultsRef results)>;
    static std::shared_ptr<WXSearchController> sharedInstance();
    // One section: every row of the shared call history, newest first.
    void recentsWithCompletion(Completion completion);

protected:
    WXSearchController() = default;
};

struct WXSearchControllerTesting {
    // The next search fails (no results, success false).
    static void failNextSearch();
    static void reset();
};
