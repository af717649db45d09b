#pragma once

// The voicemail client's backend that reaches the daemon over its connection
// service. It asks for the initial state as soon as it connects, keeps what
// the daemon pushes (state, accounts, the voicemail list) and tells every
// manager of each change. Whenever the daemon transcribes, it follows that
// transcription's progress (the managers' transcriptionProgress). After an interruption it asks again on the same
// connection, which starts a new daemon; a connection that ends (refused,
// or no service) is replaced once the daemon posts that it serves again.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQProgress.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/voicemail/VMQIPCInterfaces.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"

class VMDaemonConnection : public VMVoicemailBackend, public std::enable_shared_from_this<VMDaemonConnection> {
public:
    // Connects at once.
    static std::shared_ptr<VMDaemonConnection> init();
    // Made once and installed as the backend of every manager made afterwards.
    static std::shared_ptr<VMDaemonConnection> installAsBackend();
    ~VMDaemonConnection() override;

    // The daemon's progress of the current transcription, mirrored here;
    // `reply` says how the wait ended (false at once while nothing is transcribed).
    std::shared_ptr<KQProgress> requestTranscriptionProgress(std::function<void(bool)> reply);
    // The followed transcription's: finished when the daemon said it ended, none when it refused.
    std::shared_ptr<KQProgress> transcriptionProgress() override;
    void synchronize();
    void invalidate();
    // Whether the initial state has arrived from the current daemon.
    bool hasInitialState() const;
    // Connections made so far (1 + replacements).
    int connectionCount() const;

    VMServiceState state() override;
    std::optional<std::vector<VMStoreRecord>> voicemailRecords() override;
    void setFlag(const std::vector<uint64_t>& identifiers, uint32_t flag, bool on, Reply reply) override;
    void removeVoicemails(const std::vector<uint64_t>& identifiers, Reply reply) override;
    void reportTranscriptionRatedAccurate(uint64_t identifier, bool accurate) override;
    void reportTranscriptionProblem(uint64_t identifier) override;
    void greetingForAccount(const KQUUID& account, std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) override;
    void setGreeting(const VMVoicemailGreetingRef& greeting, const KQUUID& account, Reply reply) override;
    void setPasscode(const std::string& passcode, const KQUUID& account, Reply reply) override;
    double maximumGreetingDuration(const KQUUID& account) override;
    int64_t minimumPasscodeLength(const KQUUID& account) override;
    int64_t maximumPasscodeLength(const KQUUID& account) override;
    bool isGreetingChangeSupported(const KQUUID& account) override;
    bool isPasscodeChangeSupported(const KQUUID& account) override;

    struct Receiver;

private:
    VMDaemonConnection() = default;
    void connect();
    void requestInitialState();
    void waitForService();
    std::shared_ptr<VMServerQIPCProtocol> server(std::function<void(KQErrorRef)> errorHandler = nullptr);
    std::shared_ptr<VMServerQIPCProtocol> synchronousServer();
    void apply(const std::function<void(VMServiceState&)>& change, std::vector<VMServiceStateChange> changes);
    void setVoicemails(const std::vector<VMVoicemailRef>& voicemails);
    // Asks for the progress of the transcription the daemon runs, unless one is followed already.
    void followTranscription();

    mutable std::mutex mutex_;  // guards the fields below; never held while calling out
    std::shared_ptr<KQQIPCConnection> connection_;
    std::shared_ptr<Receiver> receiver_;
    VMServiceState state_;
    std::optional<std::vector<VMStoreRecord>> records_;
    std::shared_ptr<KQProgress> progress_;
    std::shared_ptr<KQProgress> followed_;
    bool hasInitialState_ = false;
    bool invalidated_ = false;
    int connections_ = 0;
    int availableToken_ = -1;
};
