/*
 * Routes named notifications from the static KQKelpra calls to an exchangeable backend, by default
 * an in-process hub. The hub keeps a table of tokens, each tied to a name, and a separate table of
 * states keyed by name, both under its own mutex. A post marks the matching tokens as changed and
 * queues their handlers, then the front calls the post listeners on the posting thread. The front,
 * under a second mutex, holds the installed backend, the listeners, the posting journal and the
 * count of scripted registration failures. Handlers and listeners run with neither mutex held.
 */
#include "platform/notify/KQKelpra.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpraBackend.h"
#include "platform/notify/KQKelpraTesting.h"

namespace kq::detail {
namespace {

class KelpraHub final : public KelpraBackend {
public:
    // Takes a snapshot of the matching registrations under the lock and queues the handlers after
    // releasing it, so a handler may register, cancel or post without deadlock.
    KQKelpraStatus post(const std::string& name) override {
        struct Delivery {
            int token;
            KQQueueRef queue;
            KQKelpra::Handler handler;
            std::shared_ptr<std::atomic<bool>> live;
        };
        std::vector<Delivery> deliveries;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [token, reg] : tokens_) {
                if (reg.name != name) continue;
                reg.changed = true;
                if (reg.handler) deliveries.push_back({token, reg.queue, reg.handler, reg.live});
            }
        }
        for (auto& d : deliveries) {
            // The block owns copies of the handler and the live flag, so it can run after its
            // registration is erased; a cancel between queueing and running makes it do nothing.
            d.queue->async([d] {
                if (d.live->load()) d.handler(d.token);
            });
        }
        return KQKelpraStatus::OK;
    }

    int registerToken(const std::string& name, KQQueueRef queue,
                      KQKelpra::Handler handler) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tokens count up from 1, which keeps them apart from kInvalidToken (-1).
        int token = nextToken_++;
        Registration reg;
        reg.name = name;
        reg.queue = std::move(queue);
        reg.handler = std::move(handler);
        reg.live = std::make_shared<std::atomic<bool>>(true);
        tokens_.emplace(token, std::move(reg));
        return token;
    }

    KQKelpraStatus check(int token, bool* changed) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tokens_.find(token);
        if (it == tokens_.end()) return KQKelpraStatus::InvalidToken;
        // Reading clears the flag, even when changed is null. Two posts followed by two checks
        // answer true, then false.
        if (changed) *changed = it->second.changed;
        it->second.changed = false;
        return KQKelpraStatus::OK;
    }

    KQKelpraStatus setState(int token, uint64_t state) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tokens_.find(token);
        if (it == tokens_.end()) return KQKelpraStatus::InvalidToken;
        // Stored under the name, not the token: after one token of a name sets 7, another token of
        // that name reads 7, and cancelling the first leaves it in place.
        states_[it->second.name] = state;
        return KQKelpraStatus::OK;
    }

    KQKelpraStatus getState(int token, uint64_t* state) override {
        // Tested before the token, so a null pointer answers InvalidArgument even with an unknown
        // token. A name whose state was not set reads as 0.
        if (!state) return KQKelpraStatus::InvalidArgument;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tokens_.find(token);
        if (it == tokens_.end()) return KQKelpraStatus::InvalidToken;
        auto st = states_.find(it->second.name);
        *state = st == states_.end() ? 0 : st->second;
        return KQKelpraStatus::OK;
    }

    KQKelpraStatus cancel(int token) override {
        Registration dropped;  // its handler is destroyed outside the lock
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = tokens_.find(token);
            if (it == tokens_.end()) return KQKelpraStatus::InvalidToken;
            // Blocks already queued share this flag, so clearing it stops those that have not yet
            // tested it; erasing the entry alone would not.
            it->second.live->store(false);
            dropped = std::move(it->second);
            tokens_.erase(it);
        }
        return KQKelpraStatus::OK;
    }

    bool isValid(int token) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return tokens_.count(token) != 0;
    }

    void reset() override {
        std::map<int, Registration> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped.swap(tokens_);
            states_.clear();
            // nextToken_ keeps counting so a stale token never names a new registration.
        }
        for (auto& [token, reg] : dropped) reg.live->store(false);
    }

private:
    struct Registration {
        std::string name;
        KQQueueRef queue;
        KQKelpra::Handler handler;
        std::shared_ptr<std::atomic<bool>> live;
        bool changed = false;
    };

    std::mutex mutex_;  // short sections only; handlers run on their queues
    std::map<int, Registration> tokens_;
    std::map<std::string, uint64_t> states_;
    int nextToken_ = 1;
};

struct KelpraFront {
    std::mutex mutex;
    // Kept beside backend so that removing a replacement brings back the same hub, with its tokens
    // and states.
    std::shared_ptr<KelpraBackend> hub = std::make_shared<KelpraHub>();
    std::shared_ptr<KelpraBackend> backend = hub;
    std::vector<std::function<void(const std::string&)>> listeners;
    std::vector<std::string> posted;
    int failRegistrations = 0;
};

KelpraFront& front();

// The test face's scripted refusals.
bool takeRegistrationFailure() {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Each call uses up one scripted failure: after two failNextRegistration calls, the next two
    // valid registrations fail.
    if (f.failRegistrations == 0) return false;
    --f.failRegistrations;
    return true;
}

KelpraFront& front() {
    // Never destroyed: daemons may cancel tokens from static destructors.
    static KelpraFront* f = [] {
        auto* created = new KelpraFront();
        kq::detail::addTestResetHook([] { KQKelpraTesting::reset(); });
        return created;
    }();
    return *f;
}

// Hands out a shared reference, so a backend replaced during a call lives until that call ends,
// and the call itself runs without the front's mutex.
std::shared_ptr<KelpraBackend> currentBackend() {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.backend;
}

}  // namespace

KelpraBackend& kelpraBackend() {
    // The front keeps the backend alive for as long as it is installed.
    return *currentBackend();
}

void setKelpraBackend(std::shared_ptr<KelpraBackend> backend) {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.backend = backend ? std::move(backend) : f.hub;
}

void addKelpraPostListener(std::function<void(const std::string&)> listener) {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.listeners.push_back(std::move(listener));
}

}  // namespace kq::detail

using kq::detail::currentBackend;
using kq::detail::front;

// The name enters the journal before the backend is asked, so a post the backend refuses is still
// recorded, while an empty name is not. Listeners are copied under the lock and called without it,
// so a listener may itself post or add listeners.
KQKelpraStatus KQKelpra::post(const std::string& name) {
    if (name.empty()) return KQKelpraStatus::InvalidName;
    std::vector<std::function<void(const std::string&)>> listeners;
    {
        auto& f = front();
        std::lock_guard<std::mutex> lock(f.mutex);
        f.posted.push_back(name);
        listeners = f.listeners;
    }
    KQKelpraStatus status = currentBackend()->post(name);
    if (status == KQKelpraStatus::OK)
        for (auto& l : listeners) l(name);
    return status;
}

int KQKelpra::registerDispatch(const std::string& name, KQQueueRef queue, Handler handler) {
    // The scripted failure is tested last, so a call with bad arguments does not use it up.
    if (name.empty() || !queue || !handler || kq::detail::takeRegistrationFailure()) return kInvalidToken;
    return currentBackend()->registerToken(name, std::move(queue), std::move(handler));
}

int KQKelpra::registerCheck(const std::string& name) {
    if (name.empty() || kq::detail::takeRegistrationFailure()) return kInvalidToken;
    return currentBackend()->registerToken(name, nullptr, nullptr);
}

KQKelpraStatus KQKelpra::check(int token, bool* changed) {
    return currentBackend()->check(token, changed);
}

KQKelpraStatus KQKelpra::setState(int token, uint64_t state) {
    return currentBackend()->setState(token, state);
}

KQKelpraStatus KQKelpra::getState(int token, uint64_t* state) {
    return currentBackend()->getState(token, state);
}

KQKelpraStatus KQKelpra::cancel(int token) { return currentBackend()->cancel(token); }

bool KQKelpra::isValid(int token) { return currentBackend()->isValid(token); }

std::vector<std::string> KQKelpraTesting::postedNames() {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.posted;
}

void KQKelpraTesting::clearPostedNames() {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.posted.clear();
}

void KQKelpraTesting::failNextRegistration() {
    auto& f = front();
    std::lock_guard<std::mutex> lock(f.mutex);
    ++f.failRegistrations;
}

void KQKelpraTesting::reset() {
    auto backend = currentBackend();
    backend->reset();
    clearPostedNames();
    auto& f = front();
    // Locked after clearPostedNames, which takes the same non-recursive mutex. Listeners and the
    // installed backend stay.
    std::lock_guard<std::mutex> lock(f.mutex);
    f.failRegistrations = 0;
}
