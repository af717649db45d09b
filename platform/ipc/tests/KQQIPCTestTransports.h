#pragma once

// The connection suites run over the in-process hub and, with
// KQ_TRANSPORT=sockets (the ctest entries ending in ".sockets"), over real
// Unix sockets in this process.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/ipc/KQQIPCSocketTransport.h"

inline bool kqOverSockets() { return kq::detail::socketTransportIfSelected() != nullptr; }

// Runs the queues until `done` holds. The hub delivers on the queues, so one
// run is enough; a socket link's frames arrive on its own threads in real
// time, so then it waits for them too, at most 30 s.
template <class F>
bool kqSettle(F done) {
    KQDispatchTesting::runUntilIdle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        KQDispatchTesting::runUntilIdle();
    }
    return true;
}

// A case about what only the hub does (identities a test gives its clients, a
// service's process dying on request, deliveries on virtual time) runs there only.
#define KQ_HUB_ONLY(why) \
    if (kqOverSockets()) GTEST_SKIP() << "the in-process hub only: " << why
