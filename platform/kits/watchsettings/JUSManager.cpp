#include "platform/kits/watchsettings/JUSManager.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXService.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(JUSManager)

namespace {

KQ_LOG_HANDLE(watchSettingsLog, "com.orvane.watchsettings", "client")

constexpr JUSMessageType kTypes[] = {JUSMessageAboutInfo,    JUSMessageSetDeviceName,    JUSMessageLegalDocuments,
                                     JUSMessageLocalesInfo,  JUSMessageUsage,            JUSMessagePurgeUsageBundle,
                                     JUSMessageAccountsInfo, JUSMessageErase,            JUSMessageSaveAccount,
                                     JUSMessageProfilesInfo};

KQErrorRef makeError(int64_t code, const std::string& text) {
    return KQError::errorWithDomain(JUSErrorDomain, code, KQDictionary{{"KQLocalizedDescription", text}});
}

}  // namespace

JUSAnswer JUSDecodeAnswer(const KQData& bytes) {
    KQValue answer = KQPlist::valueFromData(bytes);
    if (!answer.isDictionary()) return {std::nullopt, makeError(JUSErrorBadAnswer, "unreadable answer")};
    const KQDictionary dict = answer.dictionaryValue();
    if (dict.contains("error") && dict["domain"].isString())
        return {std::nullopt, KQError::errorWithDomain(dict["domain"].stringValue(), dict["code"].integerValue(),
                                                       KQDictionary{{"KQLocalizedDescription", dict["error"].stringValue()},
                                                                    {"deviceData", dict["deviceData"]}})};
    if (dict.contains("error")) return {std::nullopt, makeError(JUSErrorWatchFailed, dict["error"].stringValue())};
    if (dict["answer"].isDictionary()) return {dict["answer"].dictionaryValue(), nullptr};
    return {};
}

namespace {

struct Pending {
    JUSManager::InfoCompletion completion;
    KQQueueRef queue;
};

struct Script {
    std::optional<KQDictionary> info;
    KQErrorRef error;
};

class Client : public QLXServiceDelegate, public std::enable_shared_from_this<Client> {
public:
    std::mutex mutex;
    std::map<std::string, Pending> pending;
    std::map<uint16_t, Script> scripts;
    std::map<uint16_t, int64_t> counts;
    double timeout = 30.0;
    QLXServiceRef service;
    KQQueueRef queue = KQQueue::serial("com.orvane.watchsettings.client");

    // Takes the request's completion out, so it runs once.
    std::optional<Pending> take(const std::string& identifier) {
        std::lock_guard lock(mutex);
        auto it = pending.find(identifier);
        if (it == pending.end()) return std::nullopt;
        Pending p = std::move(it->second);
        pending.erase(it);
        return p;
    }

    static void finish(std::optional<Pending> p, std::optional<KQDictionary> info, KQErrorRef error) {
        if (!p || !p->completion) return;
        p->queue->async([completion = std::move(p->completion), info = std::move(info), error] {
            completion(info, error);
        });
    }

    void answered(const QLXProtobufRef& protobuf) {
        auto context = protobuf->context();
        if (!context) return;
        auto p = take(context->incomingResponseIdentifier());
        if (!p) return;
        JUSAnswer answer = JUSDecodeAnswer(protobuf->data());
        finish(std::move(p), std::move(answer.info), answer.error);
    }

    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override {
        if (success) return;
        KQLogError(watchSettingsLog(), "Request %{public}@ failed: %{public}@", identifier,
                   error ? error->description() : std::string("(no error)"));
        finish(take(identifier), std::nullopt, makeError(JUSErrorNotAnswered, "the watch did not answer"));
    }

    void ensureService() {
        if (service) return;
        service = QLXService::initWithService(JUSServiceName);
        service->addDelegateQueue(weak_from_this(), queue);
        for (JUSMessageType type : kTypes)
            service->setProtobufActionForIncomingResponsesOfType(
                [weak = weak_from_this()](const QLXProtobufRef& protobuf) {
                    if (auto self = weak.lock()) self->answered(protobuf);
                },
                type);
    }

    void send(JUSMessageType type, const KQDictionary& arguments, JUSManager::InfoCompletion completion,
              KQQueueRef replyQueue) {
        std::unique_lock lock(mutex);
        ++counts[type];
        if (auto it = scripts.find(type); it != scripts.end()) {
            Script s = it->second;
            lock.unlock();
            finish(Pending{std::move(completion), std::move(replyQueue)}, s.error ? std::nullopt : s.info, s.error);
            return;
        }
        ensureService();
        auto bytes = KQPlist::dataFromValue(KQValue(arguments), KQPlistFormat::Binary);
        auto protobuf = QLXProtobuf::initWithProtobufData(bytes.value_or(KQData{}), type, false);
        const bool expectsAnswer = bool(completion);
        KQDictionary options{{QLXSendMessageOptionTimeoutKey, timeout}};
        if (expectsAnswer) options.set(QLXSendMessageOptionExpectsPeerResponseKey, true);
        std::string identifier;
        KQErrorRef error;
        if (!service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                protobuf, KQSet{KQValue(QLXDefaultPairedDevice)}, 300, options, &identifier, &error)) {
            lock.unlock();
            KQLogError(watchSettingsLog(), "Request of type %d refused: %{public}@", int(type),
                       error ? error->description() : std::string("(no error)"));
            finish(Pending{std::move(completion), std::move(replyQueue)}, std::nullopt,
                   makeError(JUSErrorNotAnswered, "the watch is not reachable"));
            return;
        }
        if (!expectsAnswer) return;
        pending[identifier] = Pending{std::move(completion), std::move(replyQueue)};
        // An acknowledged request that is never answered (a watch without this service) times out too.
        queue->after(timeout, [weak = weak_from_this(), identifier] {
            if (auto self = weak.lock())
                finish(self->take(identifier), std::nullopt, makeError(JUSErrorNotAnswered, "the watch did not answer"));
        });
    }
};

std::shared_ptr<Client>& clientSlot() {
    static auto* slot = [] {
        auto* made = new std::shared_ptr<Client>(std::make_shared<Client>());
        kq::detail::addTestResetHook([] { JUSManagerTesting::reset(); });
        return made;
    }();
    return *slot;
}

std::shared_ptr<Client> client() {
    static std::mutex guard;
    std::lock_guard lock(guard);
    return clientSlot();
}

}  // namespace

std::shared_ptr<JUSManager> JUSManager::initWithQueue(KQQueueRef queue) {
    auto manager = std::shared_ptr<JUSManager>(new JUSManager());
    manager->queue_ = queue ? std::move(queue) : KQQueue::main();
    return manager;
}

void JUSManager::request(JUSMessageType type, KQDictionary arguments, InfoCompletion completion) {
    client()->send(type, arguments, std::move(completion), queue_);
}

void JUSManager::getAboutInfo(InfoCompletion completion) { request(JUSMessageAboutInfo, {}, std::move(completion)); }
void JUSManager::getLegalDocuments(InfoCompletion completion) {
    request(JUSMessageLegalDocuments, {}, std::move(completion));
}
void JUSManager::getLocalesInfo(InfoCompletion completion) {
    request(JUSMessageLocalesInfo, {}, std::move(completion));
}
void JUSManager::getUsage(InfoCompletion completion) { request(JUSMessageUsage, {}, std::move(completion)); }
void JUSManager::getUsage(std::function<void(std::optional<KQDictionary>)> completion) {
    request(JUSMessageUsage, {}, [completion = std::move(completion)](std::optional<KQDictionary> info, KQErrorRef) {
        if (completion) completion(std::move(info));
    });
}
void JUSManager::getAccountsInfo(InfoCompletion completion) {
    request(JUSMessageAccountsInfo, {}, std::move(completion));
}

void JUSManager::getProfilesInfo(InfoCompletion completion) {
    request(JUSMessageProfilesInfo, {}, std::move(completion));
}

void JUSManager::saveAccount(const KQDictionary& account, ErrorCompletion completion) {
    request(JUSMessageSaveAccount, account, [completion = std::move(completion)](std::optional<KQDictionary>, KQErrorRef error) {
        if (completion) completion(error);
    });
}

void JUSManager::setDeviceName(const std::string& name) {
    if (name.empty()) return;
    request(JUSMessageSetDeviceName, KQDictionary{{"name", name}}, nullptr);
}

void JUSManager::purgeUsageBundle(const KQDictionary& bundle, ErrorCompletion completion) {
    request(JUSMessagePurgeUsageBundle, KQDictionary{{"bundle", bundle}},
            [completion = std::move(completion)](std::optional<KQDictionary>, KQErrorRef error) {
                if (completion) completion(error);
            });
}

void JUSManager::obliterateTrovikPreservingeSIM(bool preserveESIM, ErrorCompletion completion) {
    request(JUSMessageErase, KQDictionary{{"preserveESIM", preserveESIM}},
            [completion = std::move(completion)](std::optional<KQDictionary>, KQErrorRef error) {
                if (completion) completion(error);
            });
}

KQDictionary JUSWatchAnswer(uint16_t type, const KQDictionary& arguments, const KQDictionary& watchEntry,
                            KQDictionary& record) {
    const KQDictionary settings = watchEntry["SystemSettings"].dictionaryValue();
    auto append = [&](const char* key, KQValue value) {
        KQArray list = record[key].arrayValue();
        list.add(std::move(value));
        record.set(key, list);
    };
    auto fromScript = [&](const char* key) -> KQDictionary {
        if (!settings[key].isDictionary()) return KQDictionary{{"error", std::string("no ") + key + " on this watch"}};
        return KQDictionary{{"answer", settings[key]}};
    };
    switch (type) {
        case JUSMessageAboutInfo: return fromScript("About");
        case JUSMessageLegalDocuments: return fromScript("Legal");
        case JUSMessageLocalesInfo: return fromScript("Locales");
        case JUSMessageUsage: return fromScript("Usage");
        case JUSMessageAccountsInfo: {
            KQDictionary accounts = settings["Accounts"].isDictionary() ? settings["Accounts"].dictionaryValue() : KQDictionary{};
            KQArray list = accounts[kJUSAccountsKey].arrayValue();
            for (const auto& saved : record["accounts"].arrayValue()) list.add(saved);
            accounts.set(kJUSAccountsKey, list);
            return KQDictionary{{"answer", accounts}};
        }
        case JUSMessageProfilesInfo: {
            // A watch whose script lists none has none installed.
            const KQDictionary profiles = settings["Profiles"].dictionaryValue();
            return KQDictionary{{"answer", KQDictionary{{kJUSProfilesKey, profiles[kJUSProfilesKey].arrayValue()}}}};
        }
        case JUSMessageSaveAccount: {
            const std::string type = arguments[kJUSAccountTypeKey].stringValue();
            KQValue rule = settings["AccountSaves"].dictionaryValue()[type];
            // Answers queued for the type go first, one per save.
            KQDictionary queued = record[kJUSQueuedAccountSavesKey].dictionaryValue();
            if (KQArray answers = queued[type].arrayValue(); answers.count() > 0) {
                rule = answers[0];
                answers.removeAt(0);
                if (answers.count() > 0) queued.set(type, answers);
                else queued.remove(KQValue(type));
                if (queued.count() > 0) record.set(kJUSQueuedAccountSavesKey, queued);
                else record.remove(KQValue(kJUSQueuedAccountSavesKey));
            }
            if (rule.isString() && rule.stringValue() == "proxied")
                return KQDictionary{{"error", std::string("proxied authentication required")},
                                    {"domain", std::string("com.orvane.orvaneaccount")},
                                    {"code", int64_t(-7)},
                                    {"deviceData", watchEntry["Device"]}};
            if (rule.isNumber())
                return KQDictionary{{"error", std::string("the watch refused the account")},
                                    {"domain", std::string("com.kq.accounts")},
                                    {"code", rule.integerValue()}};
            KQDictionary saved;
            for (const char* key : {kJUSAccountTypeKey, kJUSAccountUsernameKey, kJUSAccountPRIDKey, kJUSAccountAltPRIDKey})
                if (arguments[key].isString()) saved.set(key, arguments[key]);
            saved.set(kJUSAccountIsAuthenticatedKey, true);
            append("accounts", saved);
            return KQDictionary{{"answer", KQDictionary{}}};
        }
        case JUSMessageSetDeviceName:
            if (arguments["name"].isString() && !arguments["name"].stringValue().empty())
                append("renames", arguments["name"]);
            return KQDictionary{{"answer", KQDictionary{}}};
        case JUSMessagePurgeUsageBundle:
            append("purges", arguments["bundle"]);
            return KQDictionary{{"answer", KQDictionary{}}};
        case JUSMessageErase:
            append("erases", KQDictionary{{"preserveESIM", arguments["preserveESIM"].boolValue()}});
            return KQDictionary{{"answer", KQDictionary{}}};
        default: return KQDictionary{{"error", std::string("unknown request")}};
    }
}

bool JUSQueueAccountSaveAnswer(const std::string& accountType, const KQValue& answer, KQDictionary& record) {
    const bool known = (answer.isString() && (answer.stringValue() == "accept" || answer.stringValue() == "proxied")) ||
                       (answer.isNumber() && !answer.isBool());
    if (accountType.empty() || !known) return false;
    KQDictionary queued = record[kJUSQueuedAccountSavesKey].dictionaryValue();
    KQArray answers = queued[accountType].arrayValue();
    answers.add(answer);
    queued.set(accountType, answers);
    record.set(kJUSQueuedAccountSavesKey, queued);
    return true;
}

void JUSManagerTesting::scriptAnswer(uint16_t type, std::optional<KQDictionary> info, KQErrorRef error) {
    auto c = client();
    std::lock_guard lock(c->mutex);
    c->scripts[type] = Script{std::move(info), std::move(error)};
}

void JUSManagerTesting::unscript(uint16_t type) {
    auto c = client();
    std::lock_guard lock(c->mutex);
    c->scripts.erase(type);
}

int64_t JUSManagerTesting::requestCount(uint16_t type) {
    auto c = client();
    std::lock_guard lock(c->mutex);
    return c->counts[type];
}

void JUSManagerTesting::setTimeout(double seconds) {
    auto c = client();
    std::lock_guard lock(c->mutex);
    c->timeout = seconds;
}

void JUSManagerTesting::reset() {
    // A fresh client: its service is made again on the next request, over the link then installed.
    static std::mutex guard;
    std::lock_guard lock(guard);
    clientSlot() = std::make_shared<Client>();
}
