#include "platform/kits/registry/VXSharedDomainAccessor.h"

VXSharedDomainAccessor::VXSharedDomainAccessor(std::string domain, const std::string& queueLabel,
                                               const std::vector<std::string>& dropOn)
    : domain_(std::move(domain)), queue_(KQQueue::serial(queueLabel)) {
    for (const auto& name : dropOn)
        tokens_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr,
                                                                                   [this](const KQNotification&) { drop(); }));
}

VXSharedDomainAccessor::~VXSharedDomainAccessor() {
    for (const auto& token : tokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::shared_ptr<QEJDomainAccessor> VXSharedDomainAccessor::accessor() {
    std::shared_ptr<QEJDomainAccessor> answer;
    queue_->sync([&] {
        // Nil is not cached: a watch that becomes active later (a first pairing posts
        // neither drop notification) is bound by the next use.
        if (!accessor_) accessor_ = QEJDomainAccessor::initWithDomain(domain_);
        answer = accessor_;
    });
    return answer;
}

void VXSharedDomainAccessor::drop() {
    queue_->sync([&] { accessor_.reset(); });
}
