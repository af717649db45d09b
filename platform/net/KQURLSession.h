#pragma once

// HTTP client sessions. There is no network: every request is answered by a
// handler the test face registers (by method and URL prefix); with none it
// fails with KQURLErrorNotConnectedToInternet. For an "https" URL the
// server's certificate chain (from the handler) is put to the session's
// delegate as a server-trust challenge first, on the delegate queue; a
// cancelled challenge fails the request with KQURLErrorCancelled, and the
// default handling accepts only a chain that evaluates as trusted for the
// URL's host. Completions run on the delegate queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/security/KQTrust.h"

inline constexpr const char* KQURLErrorDomain = "KQURLErrorDomain";
// The failing URL's text, in the details of errors of KQURLErrorDomain.
inline constexpr const char* KQURLErrorFailingURLStringErrorKey = "KQErrorFailingURLStringKey";
inline constexpr int64_t KQURLErrorCancelled = -999;
inline constexpr int64_t KQURLErrorBadURL = -1000;
inline constexpr int64_t KQURLErrorNotConnectedToInternet = -1009;
inline constexpr int64_t KQURLErrorSecureConnectionFailed = -1200;

inline constexpr const char* KQURLAuthenticationMethodDefault = "KQURLAuthenticationMethodDefault";
inline constexpr const char* KQURLAuthenticationMethodServerTrust = "KQURLAuthenticationMethodServerTrust";

enum class KQHTTPCookieAcceptPolicy : uint8_t { Always, Never, OnlyFromMainDocumentDomain };

enum class KQURLSessionAuthChallengeDisposition : uint8_t {
    UseCredential,
    PerformDefaultHandling,
    CancelAuthenticationChallenge,
    RejectProtectionSpace,
};

class KQURLSessionConfiguration {
public:
    // Keeps nothing on disk; cookies are accepted into memory unless changed.
    static KQURLSessionConfiguration ephemeralSessionConfiguration() { return {}; }

    KQHTTPCookieAcceptPolicy HTTPCookieAcceptPolicy() const { return cookiePolicy_; }
    void setHTTPCookieAcceptPolicy(KQHTTPCookieAcceptPolicy policy) { cookiePolicy_ = policy; }
    bool hasHTTPCookieStorage() const { return cookieStorage_; }
    void setHTTPCookieStorage(bool present) { cookieStorage_ = present; }
    bool isEphemeral() const { return true; }

private:
    KQHTTPCookieAcceptPolicy cookiePolicy_ = KQHTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain;
    bool cookieStorage_ = true;
};

// Recorded only: there is no cache.
enum class KQURLRequestCachePolicy : uint8_t { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };

struct KQURLRequest {
    std::string URL;
    std::string HTTPMethod = "GET";
    KQDictionary allHTTPHeaderFields;
    KQURLRequestCachePolicy cachePolicy = KQURLRequestCachePolicy::UseProtocolCachePolicy;
    // Seconds; recorded, handlers answer at once.
    double timeoutInterval = 60;
};

class KQURLResponse : public KQObject {
    KQ_CLASS(KQURLResponse, KQObject)

public:
    static std::shared_ptr<KQURLResponse> initWithURL(std::string url);
    const std::string& URL() const { return url_; }

protected:
    explicit KQURLResponse(std::string url) : url_(std::move(url)) {}

private:
    std::string url_;
};

class KQHTTPURLResponse : public KQURLResponse {
    KQ_CLASS(KQHTTPURLResponse, KQURLResponse)

public:
    static std::shared_ptr<KQHTTPURLResponse> initWithURLStatusCode(std::string url, int64_t statusCode);
    int64_t statusCode() const { return statusCode_; }

protected:
    KQHTTPURLResponse(std::string url, int64_t statusCode) : KQURLResponse(std::move(url)), statusCode_(statusCode) {}

private:
    int64_t statusCode_;
};

class KQURLProtectionSpace {
public:
    std::string host;
    int64_t port = 443;
    std::string authenticationMethod = KQURLAuthenticationMethodServerTrust;
    std::shared_ptr<KQTrust> serverTrust;  // server-trust challenges only
};

class KQURLAuthenticationChallenge : public KQObject {
    KQ_CLASS(KQURLAuthenticationChallenge, KQObject)

public:
    static std::shared_ptr<KQURLAuthenticationChallenge> initWithProtectionSpace(KQURLProtectionSpace space);
    const KQURLProtectionSpace& protectionSpace() const { return space_; }

protected:
    explicit KQURLAuthenticationChallenge(KQURLProtectionSpace space) : space_(std::move(space)) {}

private:
    KQURLProtectionSpace space_;
};

// Credentials are not modelled: a use-credential answer proceeds with none.
class KQURLCredential : public KQObject {
    KQ_CLASS(KQURLCredential, KQObject)
};

class KQURLSession;

class KQURLSessionDelegate {
public:
    using ChallengeCompletion =
        std::function<void(KQURLSessionAuthChallengeDisposition, std::shared_ptr<KQURLCredential>)>;
    virtual ~KQURLSessionDelegate() = default;
    // Answers the default handling unless overridden. The completion must be
    // called exactly once.
    virtual void URLSessionDidReceiveChallengeCompletionHandler(const std::shared_ptr<KQURLSession>& session,
                                                               const std::shared_ptr<KQURLAuthenticationChallenge>& challenge,
                                                               ChallengeCompletion completionHandler);
};

class KQURLSessionTask : public KQObject {
    KQ_CLASS(KQURLSessionTask, KQObject)

public:
    // Starts the request; a second call does nothing.
    void resume();

protected:
    KQURLSessionTask() = default;

private:
    friend class KQURLSession;
    std::function<void()> start_;
    bool started_ = false;
};

class KQURLSession : public KQObject {
    KQ_CLASS(KQURLSession, KQObject)

public:
    using DataCompletion =
        std::function<void(const KQData& data, const std::shared_ptr<KQURLResponse>& response, const KQErrorRef& error)>;

    // The session holds its delegate until it is invalidated. A nil queue
    // gets a serial queue of its own.
    static std::shared_ptr<KQURLSession> sessionWithConfigurationDelegateDelegateQueue(
        const KQURLSessionConfiguration& configuration, std::shared_ptr<KQURLSessionDelegate> delegate,
        KQQueueRef delegateQueue);

    // A request without a body.
    std::shared_ptr<KQURLSessionTask> dataTaskWithRequestCompletionHandler(const KQURLRequest& request,
                                                                          DataCompletion completion) {
        return uploadTaskWithRequestFromDataCompletionHandler(request, {}, std::move(completion));
    }
    std::shared_ptr<KQURLSessionTask> uploadTaskWithRequestFromDataCompletionHandler(const KQURLRequest& request,
                                                                                    KQData body,
                                                                                    DataCompletion completion);
    // Requests not yet answered fail with KQURLErrorCancelled; new tasks fail
    // at once; the delegate is released.
    void invalidateAndCancel();
    bool isInvalidated() const;

    const KQURLSessionConfiguration& configuration() const { return configuration_; }
    const KQQueueRef& delegateQueue() const { return delegateQueue_; }

protected:
    KQURLSession(const KQURLSessionConfiguration& configuration, std::shared_ptr<KQURLSessionDelegate> delegate,
                 KQQueueRef delegateQueue)
        : configuration_(configuration), delegate_(std::move(delegate)), delegateQueue_(std::move(delegateQueue)) {}

private:
    void _run(const KQURLRequest& request, const KQData& body, const std::function<void(const KQData&, const std::shared_ptr<KQURLResponse>&, const KQErrorRef&)>& finish);

    KQURLSessionConfiguration configuration_;
    mutable std::mutex mutex_;  // short sections only
    std::shared_ptr<KQURLSessionDelegate> delegate_;
    KQQueueRef delegateQueue_;
    bool invalidated_ = false;
};
