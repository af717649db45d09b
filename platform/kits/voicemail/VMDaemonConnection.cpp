#include "platform/kits/voicemail/VMDaemonConnection.h"

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpra.h"

namespace {

// How long a question the manager answers at once may wait for the daemon.
constexpr double kSynchronousPatience = 5;

KQErrorRef unsupported() {
    return KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorServer, {{"reason", "The flag cannot be changed"}});
}

KQArray numbers(const std::vector<uint64_t>& identifiers) {
    KQArray array;
    for (uint64_t id : identifiers) array.add(KQValue(static_cast<int64_t>(id)));
    return array;
}

}  // namespace

// What the connection exports: pushes reach the backend while it lives.
struct VMDaemonConnection::Receiver : VMClientQIPCProtocol {
    std::weak_ptr<VMDaemonConnection> owner;

    template <class F>
    void with(F f) {
        if (auto o = owner.lock()) f(*o);
    }
    void setCapabilities(VMVoicemailCapabilitiesRef) override {}
    void setStorageUsage(uint64_t usage) override {
        with([&](VMDaemonConnection& o) {
            o.apply([&](VMServiceState& s) { s.storageUsage = usage; }, {VMServiceStateChange::StorageUsage});
        });
    }
    void voicemailsUpdated(std::vector<VMVoicemailRef> voicemails) override {
        with([&](VMDaemonConnection& o) { o.setVoicemails(voicemails); });
    }
    void setSubscribed(bool v) override {
        with([&](VMDaemonConnection& o) {
            o.apply([&](VMServiceState& s) { s.subscribed = v; }, {VMServiceStateChange::Subscription});
        });
    }
    void setOnline(bool v) override {
        with([&](VMDaemonConnection& o) {
            o.apply([&](VMServiceState& s) { s.online = v; }, {VMServiceStateChange::Online});
        });
    }
    void setTranscribing(bool v) override {
        with([&](VMDaemonConnection& o) {
            // The progress exists before the managers hear of the transcription.
            if (v) o.followTranscription();
            o.apply([&](VMServiceState& s) { s.transcribing = v; }, {VMServiceStateChange::Transcribing});
        });
    }
    void setSyncInProgress(bool) override {}
    void updateAccounts(std::vector<VMAccountRef> accounts) override {
        with([&](VMDaemonConnection& o) {
            o.apply([&](VMServiceState& s) { s.accounts = accounts; }, {VMServiceStateChange::Accounts});
        });
    }
    void transcriptionProgressDidChange(int64_t completed, int64_t total) override {
        with([&](VMDaemonConnection& o) {
            std::shared_ptr<KQProgress> progress;
            {
                std::lock_guard<std::mutex> lock(o.mutex_);
                progress = o.progress_;
            }
            if (!progress) return;
            progress->setTotalUnitCount(total);
            progress->setCompletedUnitCount(completed);
        });
    }
};

std::shared_ptr<VMDaemonConnection> VMDaemonConnection::init() {
    auto made = std::shared_ptr<VMDaemonConnection>(new VMDaemonConnection());
    made->receiver_ = std::make_shared<Receiver>();
    made->receiver_->owner = made;
    made->connect();
    return made;
}

std::shared_ptr<VMDaemonConnection> VMDaemonConnection::installAsBackend() {
    auto connection = init();
    VMVoicemailManager::setBackend(connection);
    return connection;
}

VMDaemonConnection::~VMDaemonConnection() { invalidate(); }

void VMDaemonConnection::invalidate() {
    std::shared_ptr<KQQIPCConnection> connection;
    int token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        invalidated_ = true;
        connection = std::move(connection_);
        token = availableToken_;
        availableToken_ = -1;
    }
    if (token != -1) KQKelpra::cancel(token);
    if (connection) connection->invalidate();
}

void VMDaemonConnection::connect() {
    auto connection = KQQIPCConnection::initWithServiceName(VMQIPCConnServiceName);
    connection->setRemoteObjectInterface(voicemailServerQIPCInterface());
    connection->setExportedInterface(voicemailClientQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<VMClientQIPCProtocol>(receiver_));
    std::weak_ptr<VMDaemonConnection> weak = weak_from_this();
    connection->setInterruptionHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->hasInitialState_ = false;
        }
        // The next message starts a new daemon.
        self->requestInitialState();
    });
    const KQQIPCConnection* raw = connection.get();
    connection->setInvalidationHandler([weak, raw] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            if (self->invalidated_ || self->connection_.get() != raw) return;
            self->hasInitialState_ = false;
        }
        self->waitForService();
    });
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (invalidated_) return;
        connection_ = connection;
        ++connections_;
    }
    connection->resume();
    requestInitialState();
}

void VMDaemonConnection::waitForService() {
    std::weak_ptr<VMDaemonConnection> weak = weak_from_this();
    std::lock_guard<std::mutex> lock(mutex_);
    if (invalidated_ || availableToken_ != -1) return;
    availableToken_ = KQKelpra::registerDispatch(VMQIPCConnectionAvailable, KQQueue::global(KQQoS::Utility), [weak](int) {
        auto self = weak.lock();
        if (!self) return;
        int token;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            token = self->availableToken_;
            self->availableToken_ = -1;
            if (token == -1 || self->invalidated_) return;
        }
        KQKelpra::cancel(token);
        self->connect();
    });
}

std::shared_ptr<VMServerQIPCProtocol> VMDaemonConnection::server(std::function<void(KQErrorRef)> errorHandler) {
    std::shared_ptr<KQQIPCConnection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connection = connection_;
    }
    if (!connection) return nullptr;
    if (!errorHandler) errorHandler = [](KQErrorRef) {};
    return connection->remoteObjectProxyWithErrorHandler<VMServerQIPCProtocol>(std::move(errorHandler));
}

std::shared_ptr<VMServerQIPCProtocol> VMDaemonConnection::synchronousServer() {
    std::shared_ptr<KQQIPCConnection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connection = connection_;
    }
    if (!connection) return nullptr;
    return connection->synchronousRemoteObjectProxyWithTimeoutErrorHandler<VMServerQIPCProtocol>(kSynchronousPatience,
                                                                                                [](KQErrorRef) {});
}

void VMDaemonConnection::requestInitialState() {
    auto proxy = server();
    if (!proxy) return;
    std::weak_ptr<VMDaemonConnection> weak = weak_from_this();
    proxy->requestInitialState([weak](VMVoicemailCapabilitiesRef, std::vector<VMVoicemailRef> voicemails, bool subscribed,
                                      bool online, bool, bool transcribing) {
        auto self = weak.lock();
        if (!self) return;
        self->setVoicemails(voicemails);
        if (transcribing) self->followTranscription();
        self->apply(
            [&](VMServiceState& s) {
                s.subscribed = subscribed;
                s.online = online;
                s.transcribing = transcribing;
            },
            {VMServiceStateChange::Subscription, VMServiceStateChange::Online, VMServiceStateChange::Transcribing});
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->hasInitialState_ = true;
    });
    proxy->accounts([weak](std::vector<VMAccountRef> accounts) {
        if (auto self = weak.lock())
            self->apply([&](VMServiceState& s) { s.accounts = accounts; }, {VMServiceStateChange::Accounts});
    });
}

void VMDaemonConnection::apply(const std::function<void(VMServiceState&)>& change,
                               std::vector<VMServiceStateChange> changes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(state_);
    }
    for (auto c : changes) VMVoicemailManager::backendStateDidChange(c);
}

void VMDaemonConnection::setVoicemails(const std::vector<VMVoicemailRef>& voicemails) {
    std::vector<VMStoreRecord> records;
    for (const auto& v : voicemails)
        if (v) records.push_back(v->record());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records_ = std::move(records);
    }
    VMVoicemailManager::backendStateDidChange(VMServiceStateChange::Voicemails);
}

bool VMDaemonConnection::hasInitialState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hasInitialState_;
}

int VMDaemonConnection::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

VMServiceState VMDaemonConnection::state() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

std::optional<std::vector<VMStoreRecord>> VMDaemonConnection::voicemailRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::shared_ptr<KQProgress> VMDaemonConnection::requestTranscriptionProgress(std::function<void(bool)> reply) {
    auto progress = KQProgress::init();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_ = progress;
    }
    auto once = std::make_shared<std::once_flag>();
    auto answer = [reply, once](bool ok) {
        std::call_once(*once, [&] {
            if (reply) reply(ok);
        });
    };
    auto proxy = server([answer](KQErrorRef) { answer(false); });
    if (!proxy) {
        answer(false);
        return progress;
    }
    proxy->requestTranscriptionProgress(answer);
    return progress;
}

namespace {
// What the daemon's "ended" leaves undone is done then.
void finish(KQProgress& progress) {
    if (progress.totalUnitCount() <= 0) progress.setTotalUnitCount(1);
    progress.setCompletedUnitCount(progress.totalUnitCount());
}
}  // namespace

void VMDaemonConnection::followTranscription() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (followed_ && !followed_->isFinished()) return;
    }
    // The answer may come before the progress is handed back (at once, when the daemon cannot be reached).
    struct Follow {
        std::weak_ptr<KQProgress> progress;
        std::optional<bool> ended;
    };
    auto follow = std::make_shared<Follow>();
    std::weak_ptr<VMDaemonConnection> weak = weak_from_this();
    auto progress = requestTranscriptionProgress([weak, follow](bool ended) {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<KQProgress> asked;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            follow->ended = ended;
            asked = follow->progress.lock();
            if (!ended && asked && self->followed_ == asked) self->followed_.reset();
        }
        if (ended && asked) finish(*asked);
    });
    {
        std::lock_guard<std::mutex> lock(mutex_);
        follow->progress = progress;
        if (follow->ended == false) return;
        followed_ = progress;
    }
    if (follow->ended == true) finish(*progress);
}

std::shared_ptr<KQProgress> VMDaemonConnection::transcriptionProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    return followed_;
}

void VMDaemonConnection::synchronize() {
    if (auto proxy = server()) proxy->synchronize();
}

void VMDaemonConnection::setFlag(const std::vector<uint64_t>& identifiers, uint32_t flag, bool on, Reply reply) {
    // One-way operations: a lost one is seen in the next voicemail list.
    auto proxy = server();
    if (!proxy) return reply(false, KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorNotConnected));
    if (flag == kVMFlagRead && on) proxy->setReadForIdentifiers(numbers(identifiers));
    else if (flag == kVMFlagDeleted && on) proxy->setDeletedForIdentifiers(numbers(identifiers));
    else if (flag == kVMFlagTrashed && on) proxy->setTrashedForIdentifiers(numbers(identifiers));
    else if (flag == kVMFlagTrashed)
        for (uint64_t id : identifiers) proxy->removeVoicemailFromTrashWithIdentifier(static_cast<int64_t>(id));
    else return reply(false, unsupported());
    reply(true, nullptr);
}

void VMDaemonConnection::reportTranscriptionRatedAccurate(uint64_t identifier, bool accurate) {
    if (auto proxy = server()) proxy->reportTranscriptionRatedAccurateForIdentifier(accurate, static_cast<int64_t>(identifier));
}

void VMDaemonConnection::reportTranscriptionProblem(uint64_t identifier) {
    if (auto proxy = server()) proxy->reportTranscriptionProblemForIdentifier(static_cast<int64_t>(identifier));
}

void VMDaemonConnection::removeVoicemails(const std::vector<uint64_t>& identifiers, Reply reply) {
    setFlag(identifiers, kVMFlagDeleted, true, std::move(reply));
}

void VMDaemonConnection::greetingForAccount(const KQUUID& account,
                                            std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) {
    auto proxy = server([reply](KQErrorRef error) { reply(nullptr, error); });
    if (!proxy) return reply(nullptr, KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorNotConnected));
    proxy->greetingForAccountUUIDReply(account, reply);
}

void VMDaemonConnection::setGreeting(const VMVoicemailGreetingRef& greeting, const KQUUID& account, Reply reply) {
    auto proxy = server([reply](KQErrorRef error) { reply(false, error); });
    if (!proxy) return reply(false, KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorNotConnected));
    proxy->setGreetingForAccountUUIDReply(greeting, account, reply);
}

void VMDaemonConnection::setPasscode(const std::string& passcode, const KQUUID& account, Reply reply) {
    auto proxy = server([reply](KQErrorRef error) { reply(false, error); });
    if (!proxy) return reply(false, KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorNotConnected));
    proxy->setPasscodeForAccountUUIDReply(passcode, account, reply);
}

double VMDaemonConnection::maximumGreetingDuration(const KQUUID& account) {
    double answer = 0;
    if (auto proxy = synchronousServer()) proxy->maximumGreetingDurationForAccountUUIDReply(account, [&](double d) { answer = d; });
    return answer;
}

int64_t VMDaemonConnection::minimumPasscodeLength(const KQUUID& account) {
    int64_t answer = 0;
    if (auto proxy = synchronousServer()) proxy->minimumPasscodeLengthForAccountUUIDReply(account, [&](int64_t n) { answer = n; });
    return answer;
}

int64_t VMDaemonConnection::maximumPasscodeLength(const KQUUID& account) {
    int64_t answer = 0;
    if (auto proxy = synchronousServer()) proxy->maximumPasscodeLengthForAccountUUIDReply(account, [&](int64_t n) { answer = n; });
    return answer;
}

bool VMDaemonConnection::isGreetingChangeSupported(const KQUUID& account) {
    bool answer = false;
    if (auto proxy = synchronousServer()) proxy->isGreetingChangeSupportedForAccountUUIDReply(account, [&](bool b) { answer = b; });
    return answer;
}

bool VMDaemonConnection::isPasscodeChangeSupported(const KQUUID& account) {
    bool answer = false;
    if (auto proxy = synchronousServer()) proxy->isPasscodeChangeSupportedForAccountUUIDReply(account, [&](bool b) { answer = b; });
    return answer;
}
