/*
 * Logs script method calls as text under a mutex, ignoring their arguments; readers get a copy, so
 * a call with class "A" and method "b" reads "A.b".
 */
#include "platform/kits/storeservices/KQScriptObject.h"

KQ_REGISTER_CLASS(KQScriptAppContext)

std::shared_ptr<KQScriptAppContext> KQScriptAppContext::init() { return std::shared_ptr<KQScriptAppContext>(new KQScriptAppContext()); }

void KQScriptAppContext::invokeMethodOnObject(const std::string& method, const KQScriptObject& object, const KQArray&) {
    std::lock_guard lock(mutex_);
    invoked_.push_back(object.className() + "." + method);
}

std::vector<std::string> KQScriptAppContext::invokedMethods() const {
    std::lock_guard lock(mutex_);
    return invoked_;
}
