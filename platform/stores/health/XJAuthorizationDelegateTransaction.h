#pragma once

// The authorization delegate transaction: the store's side of an app's
// request for access, which a view service brackets while it shows the
// sheets. The store records each session as the app asked for it (its
// identifier and the app's bundle identifier); a service opens a
// transaction for a session only on behalf of that same app, and then hears
// the app's source, or an error that ends the transaction. Handlers run on
// the store's queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJObject.h"

class XJHealthStore;

// What the store records when an app asks for authorization.
void XJRegisterAuthorizationSession(const KQUUID& sessionIdentifier, const std::string& bundleIdentifier);

// Opens the transaction for `hostBundleIdentifier`'s session. An unknown
// session, one of another app, or one already open answers the error handler
// (XJErrorCodeAuthorizationDenied or XJErrorCodeInvalidArgument) instead.
void XJBeginAuthorizationDelegateTransaction(const std::shared_ptr<XJHealthStore>& store, const KQUUID& sessionIdentifier,
                                             const std::string& hostBundleIdentifier,
                                             std::function<void(const KQUUID& session, XJSourceRef source)> sourceHandler,
                                             std::function<void(const KQUUID& session, KQErrorRef error)> errorHandler);
// Closes an open transaction with the outcome (none: success); nothing for a session not open.
void XJEndAuthorizationDelegateTransaction(const std::shared_ptr<XJHealthStore>& store, const KQUUID& sessionIdentifier,
                                           KQErrorRef error);

namespace XJHealthStoreTesting {
struct XJTransactionRecord {
    KQUUID session;
    std::string bundleIdentifier;
    bool ended = false;
    KQErrorRef error;
};
// Every transaction opened, in order, with how it ended.
std::vector<XJTransactionRecord> transactions();
// Ends the open transaction of the session from the store's side with `error`.
void failTransaction(const KQUUID& sessionIdentifier, KQErrorRef error);
}  // namespace XJHealthStoreTesting
