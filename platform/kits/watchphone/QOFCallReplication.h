#pragma once

// The watch-phone framework's link to the watch for calls, which the
// replication objects share: made with the first of them, it lives for the
// process. Over the device-link service QOFCallReplicationServiceName
// (binary property lists on data messages):
//   phone -> watch  {"kind": "calls", "calls": [{"identifier", "destination",
//                    "status" (the call centre's number), "outgoing"}]}: the
//                   phone's own audio and video calls, at start, after
//                   every call change and when a watch comes into reach,
//                   coalesced within one main-queue turn;
//                   {"kind": "dialed", "destination", "identifier"?,
//                   "error"?} and {"kind": "answered", "identifier"?,
//                   "answered"}: the outcome of one of the watch's requests.
//   watch -> phone  {"kind": "dial", "destination"}: a telephony call to that
//                   number (handle type 2), refused with "error" (and placed
//                   nowhere) when no phone can dial it: characters outside a
//                   dial string, more than 64 dialable characters or 256
//                   bytes; {"kind": "answer", "identifier"?}: answer that
//                   ringing call, or the first ringing one.
// Anything else is dropped with an error line.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char QOFCallReplicationServiceName[] = "com.orvane.private.meltra.veskaphone";

class QOFCallReplication : public KQObject {
    KQ_CLASS(QOFCallReplication, KQObject)

public:
    // Made on first use (on any thread); its work runs on the main queue.
    static std::shared_ptr<QOFCallReplication> shared();

    // The calls message as it goes now (exposed for tests).
    static KQDictionary callsMessage();
    // One of the watch's messages; the answer to send back, or nil when none.
    static KQValue handleWatchMessage(const KQDictionary& message);
    ~QOFCallReplication() override;

protected:
    QOFCallReplication() = default;

private:
    struct Link;
    void start();
    void scheduleSend();

    std::shared_ptr<Link> link_;
    bool sendPending_ = false;  // main queue only
};
