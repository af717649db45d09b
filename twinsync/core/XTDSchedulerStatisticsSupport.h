#pragma once

// What the statistics observers share: the device link's delivery
// statistics request (replaceable, so tests can script the snapshots),
// the aggregate-counter write, and the reading of a session update.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/twinsync/XTYSyncSession.h"

using XTDDeliveryStatisticsRequest = std::function<void(std::function<void(KQDictionary)> completion, KQQueueRef queue)>;

// QLXGetDeliveryStatsWithCompletionBlock.
XTDDeliveryStatisticsRequest XTDDefaultDeliveryStatisticsRequest();

// Clears the scalar key when asked, then adds the value; logged.
void XTDAddAggregateValue(int64_t value, const std::string& key, bool clearBeforeAdding);

// A logger's per-record dictionary under "sessionState"; empty, with
// `failure` logged as an error, when the archive has none.
KQDictionary XTDDecodeSessionStateDictionary(KQCoder& coder, const char* failure);
// Archives `root` into `url` (its directory made first); a failure is logged.
void XTDSaveArchive(const KQValue& root, const KQURL& url);
// Deletes the archive; a failure is logged as "<owner> - error clearing session state …".
void XTDRemoveArchive(const KQURL& url, const char* owner);

// The update moved the session to complete.
bool XTDUpdateCompletesSession(const XTYSyncSessionUpdate& update);

// Each activity of the updated session with its state in the original
// session (nullptr when it had none there).
void XTDEnumerateChangedActivities(
    const XTYSyncSessionUpdate& update,
    const std::function<void(const XTYSyncSessionActivityRef& before, const XTYSyncSessionActivityRef& after)>& block);
