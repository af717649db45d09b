#pragma once

// The seam behind `KQKelpra`: the in-process hub is one backend; a broker
// client for running across processes can replace it without callers
// noticing. Not for use outside the platform layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/notify/KQKelpra.h"

namespace kq::detail {

class KelpraBackend {
public:
    virtual ~KelpraBackend() = default;

    virtual KQKelpraStatus post(const std::string& name) = 0;
    // `queue` and `handler` are both null for a check-only registration.
    virtual int registerToken(const std::string& name, KQQueueRef queue,
                              KQKelpra::Handler handler) = 0;
    virtual KQKelpraStatus check(int token, bool* changed) = 0;
    virtual KQKelpraStatus setState(int token, uint64_t state) = 0;
    virtual KQKelpraStatus getState(int token, uint64_t* state) = 0;
    virtual KQKelpraStatus cancel(int token) = 0;
    virtual bool isValid(int token) = 0;
    // Forgets every token and every state (a restart of the hub or broker).
    virtual void reset() = 0;
};

// The backend in use; the in-process hub unless replaced.
KelpraBackend& kelpraBackend();
// Replaces the backend (nullptr restores the in-process hub).
void setKelpraBackend(std::shared_ptr<KelpraBackend> backend);

// Called synchronously, on the posting thread, for every successful post
// made in this process; launch-event matching listens here. Listeners are
// module wiring and survive a hub reset.
void addKelpraPostListener(std::function<void(const std::string& name)> listener);

}  // namespace kq::detail
