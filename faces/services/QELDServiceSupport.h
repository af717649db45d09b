#pragma once
// What the face daemon's two connection services share: who may connect,
// how an owner keeps its per-connection clients, and the requests a client
// holds until its store arrives.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"

// True when the peer holds `entitlement` as a true boolean; an empty name
// refuses everyone. A refusal is logged with the service's description.
bool QELDPeerIsEntitled(const KQQIPCConnection& connection, const std::string& entitlement, const char* service);

// On the owner's queue: makes the connection's client, which leaves `clients`
// (on that queue) when its connection is invalidated, and resumes the connection.
template <class Client, class Owner>
void QELDAddClientForConnection(const std::shared_ptr<Owner>& owner, std::set<std::shared_ptr<Client>>& clients,
                                const std::shared_ptr<KQQIPCConnection>& connection) {
    auto client = Client::initWithConnection(connection);
    std::weak_ptr<Owner> weak = owner;
    client->setInvalidationHandler([weak, &clients](const std::shared_ptr<Client>& gone) {
        if (auto strong = weak.lock()) strong->_onQueue_async([strong, gone, &clients] { clients.erase(gone); });
    });
    clients.insert(client);
    connection->resume();
}

// Requests that came before the client's store; each keeps the client's busy
// transaction open until it has run or was dropped. Used on the client queue.
class QELDWaitingRequests {
public:
    explicit QELDWaitingRequests(std::string transaction) : transaction_(std::move(transaction)) {}
    // Opens the transaction now; the block closes it once `request` has run.
    std::function<void()> wrap(std::function<void()> request) const;
    void hold(std::function<void()> wrapped) { waiting_.push_back(std::move(wrapped)); }
    void runAll();
    // Nobody will serve them: closes their transactions without running them.
    void dropAll();

private:
    std::string transaction_;
    std::vector<std::function<void()>> waiting_;
};
