#include "registry/store/VXPreferences.h"

#include "platform/prefs/KQPreferences.h"

namespace {
constexpr const char* kPreferencesQueueLabel = "com.orvane.VeskaRegistry.VXPreferences";
}

std::shared_ptr<VXPreferences> VXPreferences::init() {
    return _makeWithDomain<VXPreferences>(std::nullopt);
}

std::shared_ptr<VXPreferences> VXPreferences::initWithDomain(const std::string& domain) {
    return _makeWithDomain<VXPreferences>(domain);
}

bool VXPreferences::_init() {
    setQueue(KQQueue::serial(kPreferencesQueueLabel, KQQueueAttributes::autoreleasing()));
    return true;
}

void VXPreferences::setDomain(const std::string& domain) {
    auto self = kq::as<VXPreferences>(shared_from_this());
    queue()->async([self, domain] { self->_setDomain(domain); });
}

KQValue VXPreferences::objectForKeyedSubscript(const std::string& key) {
    KQValue result;
    queue()->sync([&] { result = _objectForKeyedSubscript(key); });
    return result;
}

void VXPreferences::setObjectForKeyedSubscript(KQValue value, const std::string& key) {
    auto self = kq::as<VXPreferences>(shared_from_this());
    queue()->async([self, value, key] { self->_setObjectForKeyedSubscript(value, key); });
}

void VXPreferences::synchronize() {
    auto self = kq::as<VXPreferences>(shared_from_this());
    queue()->async([self] { self->_synchronize(); });
}

KQValue VXPreferences::_objectForKeyedSubscript(const std::string& key) {
    KQ_ASSERT_ON_QUEUE(queue());
    auto domain = this->domain();
    if (!domain) return KQValue();
    return KQPreferences::sharedInstance()->valueForKey(*domain, key);
}

void VXPreferences::_setObjectForKeyedSubscript(KQValue value, const std::string& key) {
    KQ_ASSERT_ON_QUEUE(queue());
    auto domain = this->domain();
    if (!domain) return;
    KQPreferences::sharedInstance()->setValueForKey(*domain, key, value);
}

void VXPreferences::_synchronize() {
    KQ_ASSERT_ON_QUEUE(queue());
    auto domain = this->domain();
    if (!domain) return;
    KQPreferences::sharedInstance()->synchronize(*domain);
}

void VXPreferences::_clear() {
    KQ_ASSERT_ON_QUEUE(queue());
    auto domain = this->domain();
    if (!domain) return;
    KQPreferences::sharedInstance()->clearDomain(*domain);
}

void VXPreferences::_setDomain(const std::string& domain) {
    KQ_ASSERT_ON_QUEUE(queue());
    std::lock_guard guard(fieldsLock_);
    domain_ = domain;
}

std::optional<std::string> VXPreferences::domain() const {
    std::lock_guard guard(fieldsLock_);
    return domain_;
}

KQQueueRef VXPreferences::queue() const {
    std::lock_guard guard(fieldsLock_);
    return queue_;
}

void VXPreferences::setQueue(KQQueueRef queue) {
    std::lock_guard guard(fieldsLock_);
    queue_ = std::move(queue);
}
