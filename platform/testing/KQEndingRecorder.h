#pragma once

// For the tests of a page or pane whose last reference a worker may hold: a
// subclass of a test's that says, as it ends, whether that was on the main
// thread, where it must end all the same. Header only.

#include <atomic>
#include <memory>

#include "platform/dispatch/KQQueue.h"

// `Base` that sets its flag as it ends: 1 on the main thread, 0 on any other
// (the test starts it at -1, so a page that never ended shows).
template <class Base>
class KQEndingRecorder : public Base {
public:
    ~KQEndingRecorder() override {
        if (endedOnMain_) *endedOnMain_ = KQQueue::main()->isCurrent() ? 1 : 0;
    }

protected:
    // A new `Made` (the test's subclass) that records into `endedOnMain`, set up by Base's own `init`
    // (as the page's own initialiser would).
    template <class Made, class Init>
    static std::shared_ptr<Made> recording(std::atomic<int>* endedOnMain, Init init) {
        std::shared_ptr<Made> made(new Made());
        made->endedOnMain_ = endedOnMain;
        ((*made).*init)();
        return made;
    }

private:
    std::atomic<int>* endedOnMain_ = nullptr;
};
