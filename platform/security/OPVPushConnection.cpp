#include <algorithm>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/security/OPVConnection.h"
#include "platform/security/OPVConnectionTesting.h"

namespace {

struct Port {
    std::vector<std::string> enabled;
    std::vector<std::string> ignored;
    std::vector<OPVTokenCall> calls;
    std::weak_ptr<OPVConnection> live;
};

struct Service {
    std::mutex mutex;
    std::map<std::string, Port> ports;
};

Service& service() {
    static Service* made = [] {
        auto* s = new Service();
        kq::detail::addTestResetHook([] { OPVConnectionTesting::reset(); });
        return s;
    }();
    return *made;
}

std::vector<std::string>& list(Port& port, int number) { return number == OPVTopicListEnabled ? port.enabled : port.ignored; }

void erase(std::vector<std::string>& topics, const std::string& topic) {
    topics.erase(std::remove(topics.begin(), topics.end(), topic), topics.end());
}

}  // namespace

struct OPVConnectionDelivery {
    static bool deliver(const std::string& port,
                        std::function<void(OPVConnectionDelegate&, OPVConnection&)> call) {
        std::shared_ptr<OPVConnection> connection;
        {
            std::lock_guard<std::mutex> lock(service().mutex);
            auto it = service().ports.find(port);
            if (it != service().ports.end()) connection = it->second.live.lock();
        }
        if (!connection) return false;
        std::weak_ptr<OPVConnection> weak = connection;
        connection->queue_->async([weak, call = std::move(call)] {
            auto c = weak.lock();
            if (!c) return;
            std::shared_ptr<OPVConnectionDelegate> delegate;
            {
                std::lock_guard<std::mutex> lock(c->mutex_);
                delegate = c->delegate_.lock();
            }
            if (delegate) call(*delegate, *c);
        });
        return true;
    }
};

std::shared_ptr<OPVConnection> OPVConnection::initWithEnvironmentNamedDelegatePortQueue(std::string environment,
                                                                                         std::string port,
                                                                                         KQQueueRef queue) {
    auto c = std::shared_ptr<OPVConnection>(new OPVConnection());
    c->environment_ = std::move(environment);
    c->port_ = std::move(port);
    c->queue_ = queue ? std::move(queue) : KQQueue::main();
    std::lock_guard<std::mutex> lock(service().mutex);
    service().ports[c->port_].live = c;
    return c;
}

OPVConnection::~OPVConnection() = default;

void OPVConnection::setDelegate(std::weak_ptr<OPVConnectionDelegate> delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

std::vector<std::string> OPVConnection::enabledTopics() const { return OPVConnectionTesting::enabledTopics(port_); }
std::vector<std::string> OPVConnection::ignoredTopics() const { return OPVConnectionTesting::ignoredTopics(port_); }

void OPVConnection::setEnabledTopicsIgnoredTopics(const std::vector<std::string>& enabled,
                                                  const std::vector<std::string>& ignored) {
    OPVConnectionTesting::setTopics(port_, enabled, ignored);
}

void OPVConnection::moveTopicFromListToList(const std::string& topic, int from, int to) {
    std::lock_guard<std::mutex> lock(service().mutex);
    auto& p = service().ports[port_];
    auto& source = list(p, from);
    if (std::find(source.begin(), source.end(), topic) == source.end()) return;
    erase(source, topic);
    auto& target = list(p, to);
    if (std::find(target.begin(), target.end(), topic) == target.end()) target.push_back(topic);
}

void OPVConnection::requestTokenForTopicIdentifier(const std::string& topic, const std::optional<std::string>&) {
    std::lock_guard<std::mutex> lock(service().mutex);
    service().ports[port_].calls.push_back({"request", topic});
}

void OPVConnection::invalidateTokenForTopicIdentifier(const std::string& topic, const std::optional<std::string>&) {
    std::lock_guard<std::mutex> lock(service().mutex);
    service().ports[port_].calls.push_back({"invalidate", topic});
}

std::string OPVConnection::description() const {
    return KQFormat("<OPVConnection: %p; environment = %@; port = %@>", static_cast<const void*>(this), environment_,
                    port_);
}

namespace OPVConnectionTesting {

std::vector<OPVTokenCall> tokenCalls(const std::string& port) {
    std::lock_guard<std::mutex> lock(service().mutex);
    return service().ports[port].calls;
}
std::vector<std::string> enabledTopics(const std::string& port) {
    std::lock_guard<std::mutex> lock(service().mutex);
    return service().ports[port].enabled;
}
std::vector<std::string> ignoredTopics(const std::string& port) {
    std::lock_guard<std::mutex> lock(service().mutex);
    return service().ports[port].ignored;
}
bool deliverPublicToken(const std::string& port, const KQData& token) {
    return OPVConnectionDelivery::deliver(
        port, [token](OPVConnectionDelegate& d, OPVConnection& c) { d.connectionDidReceivePublicToken(c, token); });
}
bool deliverToken(const std::string& port, const std::string& topic, const KQData& token) {
    return OPVConnectionDelivery::deliver(port, [token, topic](OPVConnectionDelegate& d, OPVConnection& c) {
        d.connectionDidReceiveTokenForTopicIdentifier(c, token, topic, std::nullopt);
    });
}
bool deliverIncomingMessage(const std::string& port, const std::string& topic, const KQDictionary& userInfo) {
    return OPVConnectionDelivery::deliver(port, [topic, userInfo](OPVConnectionDelegate& d, OPVConnection& c) {
        d.connectionDidReceiveIncomingMessage(c, OPVIncomingMessage{topic, userInfo});
    });
}
void setTopics(const std::string& port, std::vector<std::string> enabled, std::vector<std::string> ignored) {
    std::lock_guard<std::mutex> lock(service().mutex);
    auto& p = service().ports[port];
    p.enabled = std::move(enabled);
    p.ignored = std::move(ignored);
}
void clearTokenCalls() {
    std::lock_guard<std::mutex> lock(service().mutex);
    for (auto& [name, port] : service().ports) port.calls.clear();
}
void reset() {
    std::lock_guard<std::mutex> lock(service().mutex);
    service().ports.clear();
}

}  // namespace OPVConnectionTesting
