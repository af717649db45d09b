/*
 * Makes the accessor when it is first asked for and returns the same one until a drop, called
 * directly or by a notification. Blocking calls on one serial queue keep making, reading and
 * clearing from overlapping.
 */
#include "platform/kits/registry/VXSharedDomainAccessor.h"

VXSharedDomainAccessor::VXSharedDomainAccessor(std::string domain, const std::string& queueLabel,
                                               const std::vector<std::string>& dropOn, bool unboundWithoutWatch)
    : domain_(std::move(domain)), unboundWithoutWatch_(unboundWithoutWatch), queue_(KQQueue::serial(queueLabel)) {
    for (const auto& name : dropOn)
        tokens_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr,
                                                                                   [this](const KQNotification&) { drop(); }));
}

VXSharedDomainAccessor::~VXSharedDomainAccessor() {
    // The handlers hold a bare pointer to this object, so their registrations must not outlive it.
    for (const auto& token : tokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::shared_ptr<QEJDomainAccessor> VXSharedDomainAccessor::accessor() {
    std::shared_ptr<QEJDomainAccessor> answer;
    queue_->sync([&] {
        if (!accessor_)
            accessor_ = unboundWithoutWatch_ ? QEJDomainAccessor::initWithDomainOrNoWatch(domain_)
                                             : QEJDomainAccessor::initWithDomain(domain_);
        // The caller's reference is taken on the queue; a later drop clears the cache but leaves
        // this accessor alive.
        answer = accessor_;
    });
    return answer;
}

void VXSharedDomainAccessor::drop() {
    queue_->sync([&] { accessor_.reset(); });
}
