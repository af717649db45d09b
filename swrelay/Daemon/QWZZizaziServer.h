#pragma once
// The relay's local side: the connection service "com.orvane.swrelayd" that
// entitled clients (the companion app's update pages) reach, the table of
// the ten client message types, forwarding to the watch and relaying its
// answers, the broadcast of watch messages to registered clients, the task
// serializer every relayed answer passes, and documentation attachment.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "swrelay/Common/QWZMessageEndpoint.h"

class QWZDocumentationFetcher;

inline constexpr const char* QWZServerQueueLabel = "com.orvane.swrelay.server";
inline constexpr const char* QWZIncomingSerializerLabel = "com.orvane.swrelay.MessageSerializer.Incoming";

using QWZPeerConnectionRef = std::shared_ptr<KQQIPCPeerConnection>;

// ---- dictionary conversions
// Strings, data and signed integers; other kinds are left out.
KQDictionary QWZDictionaryFromMessage(const KQQIPCDictionary& message);
// Writes every entry into `target` (a new message when none): strings,
// data, numbers as signed integers; an entry of another kind removes its key.
KQQIPCDictionary QWZMessageFromDictionary(const KQDictionary& dictionary, const KQQIPCDictionary* target = nullptr);
void QWZSetArchivedObjectInMessage(KQQIPCDictionary& message, const std::string& key, const KQValue& object);
KQValue QWZArchivedObjectFromMessage(const KQQIPCDictionary& message, const std::string& key, const KQClass* expectedClass);

// The result type a failed forward without reply becomes; none for the rest.
std::optional<std::string> QWZResultMessageTypeForRequest(const std::string& type);

// The peer's "com.orvane.private.allow-swrelay": only a boolean counts.
bool QWZClientIsEntitled(const QWZPeerConnectionRef& connection);

class QWZTaskSerializer : public KQObject {
    KQ_CLASS(QWZTaskSerializer, KQObject)

public:
    static std::shared_ptr<QWZTaskSerializer> initWithQueueLabel(const char* label);
    // Runs the block on the queue and returns after it; nil is ignored.
    void enqueueSynchronousTask(const std::function<void()>& task);
    // Runs the block on the queue and holds the queue until the block's
    // completion is called (exactly once); returns after that.
    void enqueueAsynchronousTask(const std::function<void(std::function<void()> completion)>& task);
    const KQQueueRef& queue() const { return queue_; }

protected:
    QWZTaskSerializer() = default;

private:
    KQQueueRef queue_;
};

class QWZZizaziServer : public KQObject {
    KQ_CLASS(QWZZizaziServer, KQObject)

public:
    using Reply = std::function<void(const std::optional<KQDictionary>& reply, const KQErrorRef& error)>;

    static std::shared_ptr<QWZZizaziServer> init();
    ~QWZZizaziServer() override;

    // Ends the process (status 0): a locale change needs new texts.
    void resetLocale();
    // What ends the process; tests replace it.
    static void setExitHandlerForTesting(std::function<void(int)> handler);

    void addClient(const QWZPeerConnectionRef& connection);
    void removeClient(const QWZPeerConnectionRef& connection);
    void sendClientMessage(const QWZPeerConnectionRef& connection, const KQQIPCDictionary& message);
    void forwardQIPCMessageFromClient(const KQQIPCDictionary& message, const QWZPeerConnectionRef& client);
    void forwardQIPCMessageFromClientWithReply(const KQQIPCDictionary& message, const QWZPeerConnectionRef& client,
                                               Reply reply);
    // Broadcast to every registered client, in registration order.
    void forwardQLXMessage(const KQDictionary& message);

    const std::shared_ptr<QWZMessageEndpointProtocol>& endpoint() const { return endpoint_; }
    void setEndpoint(std::shared_ptr<QWZMessageEndpointProtocol> endpoint) { endpoint_ = std::move(endpoint); }
    std::vector<QWZPeerConnectionRef> clients();
    const KQQueueRef& queue() const { return queue_; }

    // Wiring of the daemon (set once at start-up).
    void setSerializer(std::shared_ptr<QWZTaskSerializer> serializer) { serializer_ = std::move(serializer); }
    const std::shared_ptr<QWZTaskSerializer>& serializer() const { return serializer_; }
    void setDocumentationFetcher(std::shared_ptr<QWZDocumentationFetcher> fetcher) { fetcher_ = std::move(fetcher); }
    const std::shared_ptr<QWZDocumentationFetcher>& documentationFetcher() const { return fetcher_; }

    // The listener's event handler, and one accepted connection's.
    void handleListenerEvent(const KQQIPCPeerEvent& event);
    void handleConnectionEvent(const QWZPeerConnectionRef& connection, bool entitled, const KQQIPCPeerEvent& event);
    void handleClientMessage(const QWZPeerConnectionRef& connection, bool entitled, const KQQIPCDictionary& message);

protected:
    QWZZizaziServer() = default;

private:
    std::shared_ptr<QWZMessageEndpointProtocol> endpoint_;
    std::vector<QWZPeerConnectionRef> clients_;  // on queue_
    KQQueueRef queue_;
    std::shared_ptr<QWZTaskSerializer> serializer_;
    std::shared_ptr<QWZDocumentationFetcher> fetcher_;
    std::shared_ptr<class KQNotificationObserver> localeObserver_;
};

// Attaches documentation to the descriptor (or the download's descriptor)
// of `message` when it has none; a fetch error goes under "Error".
void QWZAttachDocumentation(const std::shared_ptr<QWZDocumentationFetcher>& fetcher, const KQDictionary& message,
                            std::function<void(KQDictionary)> completion);
