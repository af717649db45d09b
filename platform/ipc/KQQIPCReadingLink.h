#pragma once

// Internal: a link whose frames a waiting caller may read itself, so a reply
// reaches the thread that waits for it without a hand-off from the link's own
// reader thread. The socket links are such links; the in-process hub is not.

#include <functional>

namespace kq::detail {

class QIPCReadingLink {
public:
    virtual ~QIPCReadingLink() = default;
    // Reads and delivers frames on the calling thread (to the link's endpoint,
    // as the reader thread would) until `done` holds, `timeoutSeconds` pass
    // (infinity: no limit) or the link ends. False, having read nothing, when
    // another thread reads the link now: the caller waits as usual.
    virtual bool readUntil(const std::function<bool()>& done, double timeoutSeconds) = 0;
    // As readUntil, but takes the read turn before it runs `send` (the send of
    // what the caller then waits for): the reply cannot reach the link's own
    // thread first, nor wake it for a frame the caller reads. `send` tells
    // whether to read this link afterwards (false: the turn goes back unused,
    // and so does the result). When another thread reads the link at that
    // moment, `send` runs all the same and the rest is readUntil's.
    virtual bool sendThenReadUntil(const std::function<bool()>& send, const std::function<bool()>& done,
                                   double timeoutSeconds) = 0;
};

}  // namespace kq::detail
