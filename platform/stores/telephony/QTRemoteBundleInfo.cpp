/*
 * Answers the watch bundle query from one locked script that the test functions set and the
 * connections read. Connections keep no copy of the script, so a change also reaches those already
 * open.
 */
#include "platform/stores/telephony/QTRemoteBundleInfo.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(QTServerConnection)

namespace {

struct Script {
    std::mutex lock;
    bool opens = true;
    std::optional<KQDictionary> info;
    // No watch SIM answers until scripted.
    QTServerError error{1, 1};
    int opened = 0;
};

std::shared_ptr<Script> script() {
    return KQShared<Script>::get([] { return std::make_shared<Script>(); });
}

}  // namespace

std::shared_ptr<QTServerConnection> QTServerConnection::create() {
    auto s = script();
    std::lock_guard guard(s->lock);
    if (!s->opens) return nullptr;
    // Counts successful opens; a refused one has already returned without counting.
    ++s->opened;
    return std::shared_ptr<QTServerConnection>(new QTServerConnection());
}

QTServerError QTServerConnection::copyRemoteBundleInfo(KQDictionary& info) {
    auto s = script();
    std::lock_guard guard(s->lock);
    // With no scripted info the caller's dictionary is left as it was. Info can be filled even
    // when the error is non-zero, so the returned error has to be checked.
    if (s->info) info = *s->info;
    return s->error;
}

void QTRemoteBundleInfoTesting::setConnectionOpens(bool opens) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->opens = opens;
}

void QTRemoteBundleInfoTesting::setRemoteBundleInfo(std::optional<KQDictionary> info, QTServerError error) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->info = std::move(info);
    s->error = error;
}

int QTRemoteBundleInfoTesting::connectionsOpened() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->opened;
}
