#pragma once

// One account's greeting fetches and saves through its carrier voicemail
// service: the service's task notices end a wait, a time-out ends it
// otherwise, and each waiting reply is answered once.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/kits/voicemail/VVService.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char kVMGreetingErrorDomain[] = "com.orvane.callwright";
inline constexpr int64_t kVMGreetingFetchErrorCode = 1034;
inline constexpr int64_t kVMGreetingSaveErrorCode = 1035;
inline constexpr double kVMGreetingFetchTimeout = 60;
inline constexpr double kVMGreetingSaveTimeout = 240;
// Largest greeting audio read for an upload.
inline constexpr size_t kVMGreetingMaximumBytes = 8 * 1024 * 1024;

class VMVoicemailGreetingController : public KQObject {
    KQ_CLASS(VMVoicemailGreetingController, KQObject)

public:
    using RetrieveGreetingReply = std::function<void(VMVoicemailGreetingRef greeting, KQErrorRef error)>;
    using SetVoicemailReply = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<VMVoicemailGreetingController> initWithService(const VVServiceRef& service);
    ~VMVoicemailGreetingController() override;

    void greetingForAccountUUIDCompletion(const KQUUID& account, RetrieveGreetingReply completion);
    void setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting, const KQUUID& account,
                                             SetVoicemailReply completion);

    void _greetingFetchEnded(const KQNotification& notification);
    void _greetingFetchTimedOut();
    void _greetingSaveCompleted(const KQNotification& notification);
    void _greetingSaveTimedOut();
    void _stopListeningForGreetingFetchNotifications();
    void _stopListeningForGreetingSaveNotifications();

    VVServiceRef voicemailService() const { return service_.lock(); }
    bool isWaitingForFetch() const;
    bool isWaitingForSave() const;
    // Where the stored greeting of an account lies (the store's greeting path
    // unless a test replaces it); an empty path means none.
    void setGreetingPathProvider(std::function<std::string(const KQUUID&)> provider);

protected:
    VMVoicemailGreetingController() = default;

private:
    struct Wait {
        KQObserverToken ended, cancelled;
        KQTimerSourceRef timer;
    };
    void listen(Wait& wait, void (VMVoicemailGreetingController::*handler)(const KQNotification&));
    static void stop(Wait& wait);

    std::weak_ptr<VVService> service_;
    KQQueueRef timerQueue_;
    mutable std::mutex mutex_;  // guards the fields below; never held while calling out
    RetrieveGreetingReply retrieveGreetingReply_;
    SetVoicemailReply setVoicemailReply_;
    Wait fetch_, save_;
    KQUUID fetchAccount_;
    std::function<std::string(const KQUUID&)> greetingPath_;
};
using VMVoicemailGreetingControllerRef = std::shared_ptr<VMVoicemailGreetingController>;

// The audio of a greeting a client recorded: only a regular file inside the
// store's greeting folder, opened without following a link, at most
// kVMGreetingMaximumBytes; none otherwise.
std::optional<KQData> VMReadGreetingAudio(const std::optional<KQURL>& url);
