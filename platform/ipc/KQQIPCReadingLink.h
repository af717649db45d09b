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
};

}  // namespace kq::detail
