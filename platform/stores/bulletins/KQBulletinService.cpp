#include "platform/stores/bulletins/KQBulletinService.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQJSON.h"

KQ_REGISTER_SECURE_CODING(KQBulletinRequest)

namespace {

KQ_LOG_HANDLE(logHandle, "kq", "bulletins")

std::string journalPath() {
    const std::string folder = KQRoot::resolve("/var/db/bulletins");
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    return folder + "/journal";
}

// One line per call, appended whole so several processes can share the file.
void appendToJournal(const KQDictionary& entry) {
    auto data = KQJSON::dataWithValue(entry);
    if (!data) return;
    std::string line(data->begin(), data->end());
    line.push_back('\n');
    const int fd = ::open(journalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

KQDictionary actionDictionary(const KQBulletinAction& action) {
    KQDictionary d;
    if (action.launchURL) d.set("launchURL", *action.launchURL);
    return d;
}

KQBulletinAction actionFrom(const KQValue& v) {
    KQBulletinAction action;
    KQValue url = v.dictionaryValue().get("launchURL");
    if (url.isString()) action.launchURL = url.stringValue();
    return action;
}

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<ZMDataProviderConnection>> connections;
};

Registry& registry() {
    static Registry* r = [] {
        auto* made = new Registry();
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(registry().mutex);
            registry().connections.clear();
        });
        return made;
    }();
    return *r;
}

}  // namespace

std::shared_ptr<KQBulletinRequest> KQBulletinRequest::init() {
    return std::shared_ptr<KQBulletinRequest>(new KQBulletinRequest());
}

std::shared_ptr<KQBulletinRequest> KQBulletinRequest::initWithCoder(KQCoder& coder) {
    auto b = init();
    b->publisherBulletinID = coder.decodeStringForKey("publisherBulletinID");
    b->recordID = coder.decodeStringForKey("recordID");
    b->sectionID = coder.decodeStringForKey("sectionID");
    b->title = coder.decodeStringForKey("title");
    b->message = coder.decodeStringForKey("message");
    b->date = coder.decodeObjectOfClassForKey(KQValueClasses::date(), "date").dateValue();
    b->context = coder.decodeObjectOfClassForKey(KQValueClasses::dictionary(), "context").dictionaryValue();
    KQValue action = coder.decodeObjectOfClassForKey(KQValueClasses::dictionary(), "defaultAction");
    if (action.isDictionary()) b->defaultAction = actionFrom(action);
    // Buttons are dictionaries, each with an optional action dictionary.
    const KQValue buttons =
        coder.decodeObjectOfClassesForKey({KQValueClasses::array(), KQValueClasses::dictionary()}, "buttons");
    for (const KQValue& button : buttons.arrayValue()) {
        KQDictionary d = button.dictionaryValue();
        KQBulletinButton made{d.get("title").stringValue(), std::nullopt};
        if (d.get("action").isDictionary()) made.action = actionFrom(d.get("action"));
        b->buttons.push_back(std::move(made));
    }
    return b;
}

void KQBulletinRequest::encodeWithCoder(KQCoder& coder) const {
    KQDictionary d = dictionaryRepresentation();
    for (const char* key : {"publisherBulletinID", "recordID", "sectionID", "title", "message", "context",
                            "defaultAction", "buttons"}) {
        coder.encodeObjectForKey(d.get(key), key);
    }
    coder.encodeObjectForKey(date, "date");
}

KQDictionary KQBulletinRequest::dictionaryRepresentation() const {
    KQDictionary d{{"publisherBulletinID", publisherBulletinID}, {"recordID", recordID}, {"sectionID", sectionID},
                   {"title", title}, {"message", message}, {"date", date.timeIntervalSinceReferenceDate()}};
    if (!context.empty()) d.set("context", context);
    if (defaultAction) d.set("defaultAction", actionDictionary(*defaultAction));
    KQArray buttonList;
    for (const auto& button : buttons) {
        KQDictionary bd{{"title", button.title}};
        if (button.action) bd.set("action", actionDictionary(*button.action));
        buttonList.add(bd);
    }
    if (!buttonList.empty()) d.set("buttons", buttonList);
    return d;
}

bool KQBulletinRequest::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const KQBulletinRequest*>(&other);
    return o && o->dictionaryRepresentation() == dictionaryRepresentation();
}

std::string KQBulletinRequest::description() const {
    return "<KQBulletinRequest " + recordID + " \"" + title + "\">";
}

void KQBulletinDataProviderProxy::addBulletin(const KQBulletinRequestRef& bulletin, bool interrupt) {
    if (!bulletin) return;
    appendToJournal({{"service", serviceName_}, {"section", sectionID_}, {"call", "add"}, {"interrupt", interrupt},
                     {"recordID", bulletin->recordID}, {"bulletin", bulletin->dictionaryRepresentation()}});
}

void KQBulletinDataProviderProxy::modifyBulletin(const KQBulletinRequestRef& bulletin) {
    if (!bulletin) return;
    appendToJournal({{"service", serviceName_}, {"section", sectionID_}, {"call", "modify"},
                     {"recordID", bulletin->recordID}, {"bulletin", bulletin->dictionaryRepresentation()}});
}

void KQBulletinDataProviderProxy::withdrawBulletinsWithRecordID(const std::string& recordID) {
    appendToJournal({{"service", serviceName_}, {"section", sectionID_}, {"call", "withdraw"}, {"recordID", recordID}});
}

std::string KQBulletinDataProviderProxy::description() const {
    return "<KQBulletinDataProviderProxy " + sectionID_ + ">";
}

std::shared_ptr<ZMDataProviderConnection> ZMDataProviderConnection::initWithServiceNameOnQueue(
    std::string serviceName, KQQueueRef queue) {
    auto c = std::shared_ptr<ZMDataProviderConnection>(
        new ZMDataProviderConnection(std::move(serviceName), queue ? std::move(queue) : KQQueue::main()));
    std::lock_guard lock(registry().mutex);
    registry().connections.push_back(c);
    return c;
}

ZMDataProviderConnection::~ZMDataProviderConnection() = default;

std::shared_ptr<KQBulletinDataProviderProxy> ZMDataProviderConnection::addDataProvider(
    const std::shared_ptr<KQBulletinDataProvider>& provider) {
    if (!provider) return nullptr;
    std::lock_guard lock(mutex_);
    if (!valid_) return nullptr;
    auto proxy = std::make_shared<KQBulletinDataProviderProxy>(serviceName_, provider->sectionIdentifier());
    providers_.emplace_back(provider, proxy);
    KQLogInfo(logHandle(), "Data provider for %{public}@ joined %{public}@", provider->sectionIdentifier(), serviceName_);
    return proxy;
}

void ZMDataProviderConnection::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
    providers_.clear();
}

bool ZMDataProviderConnection::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

std::vector<KQDictionary> KQBulletinServiceTesting::journal() {
    std::vector<KQDictionary> entries;
    std::ifstream in(journalPath());
    std::string line;
    while (std::getline(in, line)) {
        KQValue v = KQJSON::valueWithData(KQData(line.begin(), line.end()));
        if (v.isDictionary()) entries.push_back(v.dictionaryValue());
    }
    return entries;
}

std::shared_ptr<KQBulletinDataProvider> KQBulletinServiceTesting::providerForSection(const std::string& sectionID) {
    std::vector<std::shared_ptr<ZMDataProviderConnection>> live;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto& weak : registry().connections)
            if (auto c = weak.lock()) live.push_back(c);
    }
    for (const auto& c : live) {
        std::lock_guard lock(c->mutex_);
        for (const auto& [weak, proxy] : c->providers_) {
            if (proxy->sectionID() != sectionID) continue;
            if (auto provider = weak.lock()) return provider;
        }
    }
    return nullptr;
}

void KQBulletinServiceTesting::userCleared(const std::string& sectionID,
                                           const std::vector<KQBulletinRequestRef>& bulletins) {
    std::vector<std::shared_ptr<ZMDataProviderConnection>> live;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto& weak : registry().connections)
            if (auto c = weak.lock()) live.push_back(c);
    }
    for (const auto& c : live) {
        std::shared_ptr<KQBulletinDataProvider> provider;
        {
            std::lock_guard lock(c->mutex_);
            for (const auto& [weak, proxy] : c->providers_)
                if (proxy->sectionID() == sectionID) provider = weak.lock();
        }
        if (!provider) continue;
        c->queue()->async([provider, bulletins] { provider->clearedInfoForBulletins(bulletins, KQValue()); });
        return;
    }
}
