#include "voicemail/Daemon/VMVoicemailGreetingController.h"

#include <cmath>
#include <filesystem>

#include "platform/kits/voicemail/VMStore.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VMVoicemailGreetingController)

namespace {

constexpr uint64_t kHighestGreetingType = 3;
constexpr int64_t kGreetingSaveTimeoutReason = 2;
constexpr uint64_t kCustomGreetingType = 2;

struct TaskNotice {
    std::optional<uint64_t> type;
    bool willBeRetried = false;
    KQErrorRef error;
};

TaskNotice readNotice(const KQNotification& n) {
    TaskNotice notice;
    KQValue type = n.userInfo.get(kVVServiceTaskTypeKey);
    if (type.isInteger()) notice.type = type.unsignedValue();
    KQValue retried = n.userInfo.get(kVVServiceTaskWillBeRetriedKey);
    notice.willBeRetried = (retried.isBool() || retried.isNumber()) && retried.boolValue();
    notice.error = n.userInfo.get(kVVServiceErrorKey).objectAs<const KQError>();
    return notice;
}

KQErrorRef greetingError(int64_t code) { return KQError::make(kVMGreetingErrorDomain, code); }

}  // namespace

std::optional<KQData> VMReadGreetingAudio(const std::optional<KQURL>& url) {
    if (!url || !url->isFileURL()) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::path(url->path()).lexically_normal();
    if (!path.is_absolute()) return std::nullopt;
    auto area = fs::weakly_canonical(fs::path(VMStore::directoryPath()) / "Greetings", ec);
    if (ec) return std::nullopt;
    // The folder holding the file must be the greeting area itself, links resolved.
    auto parent = fs::weakly_canonical(path.parent_path(), ec);
    if (ec || parent != area) return std::nullopt;
    return VMReadRegularFile((parent / path.filename()).string(), kVMGreetingMaximumBytes);
}

std::shared_ptr<VMVoicemailGreetingController> VMVoicemailGreetingController::initWithService(
    const VVServiceRef& service) {
    auto controller = std::shared_ptr<VMVoicemailGreetingController>(new VMVoicemailGreetingController());
    controller->service_ = service;
    controller->timerQueue_ = KQQueue::serial("com.orvane.vmaild.VMVoicemailGreetingController");
    controller->greetingPath_ = [](const KQUUID& account) { return VMStoreCopyGreetingPath(account); };
    return controller;
}

VMVoicemailGreetingController::~VMVoicemailGreetingController() {
    stop(fetch_);
    stop(save_);
}

void VMVoicemailGreetingController::setGreetingPathProvider(std::function<std::string(const KQUUID&)> provider) {
    std::lock_guard lock(mutex_);
    greetingPath_ = std::move(provider);
}

bool VMVoicemailGreetingController::isWaitingForFetch() const {
    std::lock_guard lock(mutex_);
    return fetch_.ended != nullptr || fetch_.timer != nullptr;
}

bool VMVoicemailGreetingController::isWaitingForSave() const {
    std::lock_guard lock(mutex_);
    return save_.ended != nullptr || save_.timer != nullptr;
}

void VMVoicemailGreetingController::stop(Wait& wait) {
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(wait.ended);
    center.removeObserver(wait.cancelled);
    wait.ended.reset();
    wait.cancelled.reset();
    if (wait.timer) wait.timer->cancel();
    wait.timer.reset();
}

void VMVoicemailGreetingController::listen(Wait& wait,
                                           void (VMVoicemailGreetingController::*handler)(const KQNotification&)) {
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(wait.ended);
    center.removeObserver(wait.cancelled);
    wait.ended.reset();
    wait.cancelled.reset();
    auto service = service_.lock();
    // Only this account's service ends its waits: a null object would observe every service.
    if (!service) return;
    std::weak_ptr<VMVoicemailGreetingController> weak = kq::weakSelf(this);
    auto block = [handler](VMVoicemailGreetingController& self, const KQNotification& n) { (self.*handler)(n); };
    wait.ended = center.addObserver<VMVoicemailGreetingController>(weak, VVServiceTaskEndedNotification, service.get(),
                                                                  nullptr, block);
    wait.cancelled = center.addObserver<VMVoicemailGreetingController>(
        weak, VVServiceTaskCancelledNotification, service.get(), nullptr, block);
}

void VMVoicemailGreetingController::greetingForAccountUUIDCompletion(const KQUUID& account,
                                                                     RetrieveGreetingReply completion) {
    {
        std::lock_guard lock(mutex_);
        retrieveGreetingReply_ = std::move(completion);
        fetchAccount_ = account;
        listen(fetch_, &VMVoicemailGreetingController::_greetingFetchEnded);
        if (fetch_.timer) fetch_.timer->cancel();
        std::weak_ptr<VMVoicemailGreetingController> weak = kq::weakSelf(this);
        fetch_.timer = KQTimerSource::create(timerQueue_, KQClockKind::Uptime, kVMGreetingFetchTimeout, 0, 0);
        fetch_.timer->setEventHandler([weak] {
            if (auto self = weak.lock()) self->_greetingFetchTimedOut();
        });
        fetch_.timer->resume();
    }
    auto service = service_.lock();
    if (service && !service->greetingFetchExistsProgressiveLoadInProgress(false))
        service->retrieveGreetingForAccountUUID(account);
}

void VMVoicemailGreetingController::_stopListeningForGreetingFetchNotifications() {
    std::lock_guard lock(mutex_);
    stop(fetch_);
}

void VMVoicemailGreetingController::_stopListeningForGreetingSaveNotifications() {
    std::lock_guard lock(mutex_);
    stop(save_);
}

void VMVoicemailGreetingController::_greetingFetchEnded(const KQNotification& notification) {
    TaskNotice notice = readNotice(notification);
    if (notice.type != kVVServiceTaskTypeGreetingFetch || notice.willBeRetried) return;
    RetrieveGreetingReply reply;
    KQUUID account;
    std::function<std::string(const KQUUID&)> pathOf;
    {
        std::lock_guard lock(mutex_);
        if (!fetch_.ended) return;  // a notice already queued when the wait ended
        stop(fetch_);
        reply = std::exchange(retrieveGreetingReply_, nullptr);
        account = fetchAccount_;
        pathOf = greetingPath_;
    }
    if (notice.error) {
        if (notice.error->is(kVVErrorDomain, kVVErrorGreetingMissing)) {
            KQLogDefault(VMLogDaemon(), "Greeting did not exist on server, even though we expected custom greeting: %@",
                         notice.error->description());
            if (reply) reply(nullptr, nullptr);
        } else if (reply) {
            reply(nullptr, greetingError(kVMGreetingFetchErrorCode));
        }
        return;
    }
    auto service = service_.lock();
    uint64_t type = std::min<uint64_t>(service ? service->mailboxGreetingType() : 0, kHighestGreetingType);
    std::string path = pathOf ? pathOf(account) : std::string();
    std::optional<KQURL> url;
    if (!path.empty()) url = KQURL::fileURLWithPath(path);
    if (reply) reply(VMVoicemailGreeting::initWithTypeURLDuration(type, url, 0), nullptr);
}

void VMVoicemailGreetingController::_greetingFetchTimedOut() {
    RetrieveGreetingReply reply;
    {
        std::lock_guard lock(mutex_);
        stop(fetch_);
        reply = std::exchange(retrieveGreetingReply_, nullptr);
    }
    if (reply) reply(nullptr, greetingError(kVMGreetingFetchErrorCode));
}

void VMVoicemailGreetingController::setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting,
                                                                        const KQUUID& account,
                                                                        SetVoicemailReply completion) {
    bool custom = greeting && greeting->type() == kCustomGreetingType;
    {
        std::lock_guard lock(mutex_);
        setVoicemailReply_ = std::move(completion);
        listen(save_, &VMVoicemailGreetingController::_greetingSaveCompleted);
        if (custom) {
            if (save_.timer) save_.timer->cancel();
            std::weak_ptr<VMVoicemailGreetingController> weak = kq::weakSelf(this);
            save_.timer = KQTimerSource::create(timerQueue_, KQClockKind::Uptime, kVMGreetingSaveTimeout, 0, 0);
            save_.timer->setEventHandler([weak] {
                if (auto self = weak.lock()) self->_greetingSaveTimedOut();
            });
            save_.timer->resume();
        }
    }
    auto service = service_.lock();
    if (!service) return;
    if (custom) {
        auto data = VMReadGreetingAudio(greeting->url());
        if (!data) return;  // the time-out answers
        double d = greeting->duration();
        uint64_t seconds = std::isfinite(d) && d > 0 ? static_cast<uint64_t>(d) : 0;
        service->setGreetingTypeDataDurationForAccountUUID(kCustomGreetingType, data, seconds, account);
    } else {
        service->setGreetingTypeDataDurationForAccountUUID(0, std::nullopt, 0, account);
    }
}

void VMVoicemailGreetingController::_greetingSaveCompleted(const KQNotification& notification) {
    TaskNotice notice = readNotice(notification);
    if (notice.type != kVVServiceTaskTypeGreetingSave && notice.type != kVVServiceTaskTypeGreetingTypeSave) return;
    if (notice.willBeRetried) return;
    SetVoicemailReply reply;
    {
        std::lock_guard lock(mutex_);
        if (!save_.ended) return;
        stop(save_);
        reply = std::exchange(setVoicemailReply_, nullptr);
    }
    if (!reply) return;
    if (notice.error)
        reply(false, greetingError(kVMGreetingSaveErrorCode));
    else
        reply(true, nullptr);
}

void VMVoicemailGreetingController::_greetingSaveTimedOut() {
    VMOWDReporter::reportCustomGreetingFailedWithReason(kGreetingSaveTimeoutReason);
    SetVoicemailReply reply;
    {
        std::lock_guard lock(mutex_);
        stop(save_);
        reply = std::exchange(setVoicemailReply_, nullptr);
    }
    if (reply) reply(false, greetingError(kVMGreetingSaveErrorCode));
}
