#include "platform/net/KQURLSession.h"
#include "platform/net/KQURLSessionTesting.h"

#include <atomic>
#include <optional>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"

namespace kq::detail {
namespace {

struct HandlerEntry {
    std::string method;
    std::string prefix;
    KQURLSessionTesting::Handler handler;
};

struct NetState {
    std::mutex lock;  // short sections only
    std::vector<HandlerEntry> handlers;
    std::vector<KQURLTestRequest> journal;
};

NetState& netState() {
    static NetState* s = new NetState();
    return *s;
}

[[maybe_unused]] const bool registeredReset = [] {
    addTestResetHook([] { KQURLSessionTesting::reset(); });
    return true;
}();

KQErrorRef urlError(int64_t code, const std::string& url) {
    return KQError::make(KQURLErrorDomain, code, KQDictionary{{KQURLErrorFailingURLStringErrorKey, url}});
}

std::optional<KQURLSessionTesting::Handler> findHandler(const KQURLRequest& request) {
    auto& s = netState();
    std::lock_guard guard(s.lock);
    for (auto it = s.handlers.rbegin(); it != s.handlers.rend(); ++it)
        if (it->method == request.HTTPMethod && request.URL.compare(0, it->prefix.size(), it->prefix) == 0)
            return it->handler;
    return std::nullopt;
}

// Whether the default handling of a server-trust challenge lets it through.
bool defaultTrustAccepts(const KQURLProtectionSpace& space) {
    if (!space.serverTrust) return false;
    space.serverTrust->setPolicies(KQPolicy::createSSL(true, space.host));
    auto result = space.serverTrust->evaluate();
    return result == KQTrustResultType::Unspecified || result == KQTrustResultType::Proceed;
}

}  // namespace
}  // namespace kq::detail

void KQURLSessionTesting::addHandler(const std::string& method, const std::string& URLPrefix, Handler handler) {
    auto& s = kq::detail::netState();
    std::lock_guard guard(s.lock);
    s.handlers.push_back({method, URLPrefix, std::move(handler)});
}

std::vector<KQURLTestRequest> KQURLSessionTesting::requests() {
    auto& s = kq::detail::netState();
    std::lock_guard guard(s.lock);
    return s.journal;
}

namespace {
std::atomic<double> replyDelay{0};
}

void KQURLSessionTesting::setReplyDelay(double seconds) { replyDelay = seconds; }

void KQURLSessionTesting::reset() {
    auto& s = kq::detail::netState();
    std::lock_guard guard(s.lock);
    s.handlers.clear();
    s.journal.clear();
    replyDelay = 0;
}

std::shared_ptr<KQURLResponse> KQURLResponse::initWithURL(std::string url) {
    return std::shared_ptr<KQURLResponse>(new KQURLResponse(std::move(url)));
}

std::shared_ptr<KQHTTPURLResponse> KQHTTPURLResponse::initWithURLStatusCode(std::string url, int64_t statusCode) {
    return std::shared_ptr<KQHTTPURLResponse>(new KQHTTPURLResponse(std::move(url), statusCode));
}

std::shared_ptr<KQURLAuthenticationChallenge> KQURLAuthenticationChallenge::initWithProtectionSpace(
    KQURLProtectionSpace space) {
    return std::shared_ptr<KQURLAuthenticationChallenge>(new KQURLAuthenticationChallenge(std::move(space)));
}

void KQURLSessionDelegate::URLSessionDidReceiveChallengeCompletionHandler(
    const std::shared_ptr<KQURLSession>&, const std::shared_ptr<KQURLAuthenticationChallenge>&,
    ChallengeCompletion completionHandler) {
    completionHandler(KQURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
}

void KQURLSessionTask::resume() {
    if (started_ || !start_) return;
    started_ = true;
    auto start = std::move(start_);
    start();
}

std::shared_ptr<KQURLSession> KQURLSession::sessionWithConfigurationDelegateDelegateQueue(
    const KQURLSessionConfiguration& configuration, std::shared_ptr<KQURLSessionDelegate> delegate,
    KQQueueRef delegateQueue) {
    if (!delegateQueue) delegateQueue = KQQueue::serial("com.kq.urlsession.delegate");
    return std::shared_ptr<KQURLSession>(new KQURLSession(configuration, std::move(delegate), std::move(delegateQueue)));
}

bool KQURLSession::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

void KQURLSession::invalidateAndCancel() {
    std::shared_ptr<KQURLSessionDelegate> released;
    std::lock_guard lock(mutex_);
    invalidated_ = true;
    released = std::move(delegate_);
}

std::shared_ptr<KQURLSessionTask> KQURLSession::uploadTaskWithRequestFromDataCompletionHandler(
    const KQURLRequest& request, KQData body, DataCompletion completion) {
    auto task = std::shared_ptr<KQURLSessionTask>(new KQURLSessionTask());
    auto self = std::static_pointer_cast<KQURLSession>(shared_from_this());
    task->start_ = [self, request, body = std::move(body), completion = std::move(completion)] {
        KQOnceCallback<const KQData&, const std::shared_ptr<KQURLResponse>&, const KQErrorRef&> finish(
            [self, completion, url = request.URL](const KQData& data, const std::shared_ptr<KQURLResponse>& response,
                                                  const KQErrorRef& error) {
                // An answer that arrives after invalidation is a cancellation.
                if (self->isInvalidated() && !error) {
                    completion({}, nullptr, kq::detail::urlError(KQURLErrorCancelled, url));
                    return;
                }
                if (completion) completion(data, response, error);
            },
            "KQURLSession completion");
        self->delegateQueue_->async([self, request, body, finish] { self->_run(request, body, finish); });
    };
    return task;
}

void KQURLSession::_run(const KQURLRequest& request, const KQData& body,
                        const std::function<void(const KQData&, const std::shared_ptr<KQURLResponse>&, const KQErrorRef&)>& finish) {
    using kq::detail::urlError;
    if (isInvalidated()) return finish({}, nullptr, urlError(KQURLErrorCancelled, request.URL));
    auto url = KQURL::URLWithString(request.URL);
    if (!url || (url->scheme() != "https" && url->scheme() != "http") || url->host().empty())
        return finish({}, nullptr, urlError(KQURLErrorBadURL, request.URL));
    {
        auto& s = kq::detail::netState();
        std::lock_guard guard(s.lock);
        s.journal.push_back({request, body, configuration_});
    }
    auto handler = kq::detail::findHandler(request);
    if (!handler) return finish({}, nullptr, urlError(KQURLErrorNotConnectedToInternet, request.URL));
    KQURLTestReply reply = (*handler)(KQURLTestRequest{request, body, configuration_});

    auto deliver = [request, reply, finish] {
        switch (reply.kind) {
        case KQURLTestReply::Kind::Error:
            return finish({}, nullptr, reply.error ? reply.error : urlError(KQURLErrorNotConnectedToInternet, request.URL));
        case KQURLTestReply::Kind::NonHTTP:
            return finish(reply.body, KQURLResponse::initWithURL(request.URL), nullptr);
        case KQURLTestReply::Kind::HTTP:
            return finish(reply.body, KQHTTPURLResponse::initWithURLStatusCode(request.URL, reply.statusCode), nullptr);
        }
    };
    if (url->scheme() != "https") {
        if (const double delay = replyDelay; delay > 0) return delegateQueue_->after(delay, deliver);
        return deliver();
    }

    std::vector<std::shared_ptr<KQCertificate>> chain;
    for (const auto& der : reply.serverChain) chain.push_back(KQCertificate::createWithData(der));
    auto trust = KQTrust::createWithCertificates(chain, KQPolicy::createSSL(true, url->host()));
    if (!trust) return finish({}, nullptr, urlError(KQURLErrorSecureConnectionFailed, request.URL));
    KQURLProtectionSpace space;
    space.host = url->host();
    space.serverTrust = trust;
    auto challenge = KQURLAuthenticationChallenge::initWithProtectionSpace(space);
    std::shared_ptr<KQURLSessionDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_;
    }
    auto self = std::static_pointer_cast<KQURLSession>(shared_from_this());
    KQOnceCallback<KQURLSessionAuthChallengeDisposition, std::shared_ptr<KQURLCredential>> answer(
        [self, space, request, deliver, finish](KQURLSessionAuthChallengeDisposition disposition,
                                                 std::shared_ptr<KQURLCredential>) {
            bool proceed = disposition == KQURLSessionAuthChallengeDisposition::UseCredential ||
                           (disposition == KQURLSessionAuthChallengeDisposition::PerformDefaultHandling &&
                            kq::detail::defaultTrustAccepts(space));
            // The answer may come from any queue; the outcome goes out on the delegate queue.
            self->delegateQueue_->async([proceed, request, deliver, finish] {
                if (proceed) return deliver();
                finish({}, nullptr, urlError(KQURLErrorCancelled, request.URL));
            });
        },
        "server-trust challenge");
    if (!delegate) return answer(KQURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    delegate->URLSessionDidReceiveChallengeCompletionHandler(self, challenge, answer);
}
