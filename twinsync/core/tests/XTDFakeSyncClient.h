#pragma once

// A sync client serving its activity service in the test: it answers begin
// and abort at once or holds the answer, or drops it (its connection breaks
// before it answers), and it reports progress back on the connection.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYInterfaces.h"

class XTDFakeSyncClient : public KQQIPCListenerDelegate, public std::enable_shared_from_this<XTDFakeSyncClient> {
public:
    enum class Mode { Answer, Hold, Break };
    using Reply = std::function<void(bool, KQErrorRef)>;

    static std::shared_ptr<XTDFakeSyncClient> serve(const std::string& serviceName, Mode mode = Mode::Answer) {
        auto client = std::shared_ptr<XTDFakeSyncClient>(new XTDFakeSyncClient());
        client->mode = mode;
        client->listener_ = KQQIPCListener::initWithServiceName(serviceName);
        client->listener_->setDelegate(client);
        client->listener_->resume();
        return client;
    }
    ~XTDFakeSyncClient() override { stop(); }
    void stop() {
        if (listener_) listener_->invalidate();
        listener_.reset();
        for (auto& c : connections) c->invalidate();
    }

    Mode mode = Mode::Answer;
    bool success = true;
    KQErrorRef error;
    int begins = 0;
    int aborts = 0;
    std::vector<std::shared_ptr<XTYSyncOptions>> options;
    std::vector<Reply> held;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;

    void answerHeld(bool ok = true, KQErrorRef e = nullptr) {
        auto replies = std::move(held);
        held.clear();
        for (auto& r : replies) r(ok, e);
    }
    void sendProgress(float progress) {
        if (auto p = progressProxy()) p->activityDidUpdateProgress(progress);
    }
    void sendFinishedSending() {
        if (auto p = progressProxy()) p->activityDidCompleteSending();
    }

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        connection->setExportedInterface(XTYActivityQIPCInterface());
        connection->setRemoteObjectInterface(XTYActivityProgressQIPCInterface());
        connection->setExportedObject(std::shared_ptr<XTYActivity>(std::make_shared<Exported>(weak_from_this())));
        connections.push_back(connection);
        connection->resume();
        return true;
    }

private:
    class Exported : public XTYActivity {
    public:
        explicit Exported(std::weak_ptr<XTDFakeSyncClient> owner) : owner_(std::move(owner)) {}
        void beginSyncWithOptionsCompletion(std::shared_ptr<XTYSyncOptions> o, Reply reply) override {
            if (auto c = owner_.lock()) {
                ++c->begins;
                c->options.push_back(o);
                c->handle(std::move(reply));
            }
        }
        void abortSyncWithCompletion(Reply reply) override {
            if (auto c = owner_.lock()) {
                ++c->aborts;
                c->handle(std::move(reply));
            }
        }

    private:
        std::weak_ptr<XTDFakeSyncClient> owner_;
    };

    void handle(Reply reply) {
        switch (mode) {
            case Mode::Answer: return reply(success, error);
            case Mode::Hold: held.push_back(std::move(reply)); return;
            case Mode::Break: return;  // the reply goes unanswered: the caller's call fails
        }
    }
    std::shared_ptr<XTYActivityProgress> progressProxy() {
        return connections.empty() ? nullptr : connections.back()->remoteObjectProxy<XTYActivityProgress>();
    }

    XTDFakeSyncClient() = default;
    std::shared_ptr<KQQIPCListener> listener_;
};
