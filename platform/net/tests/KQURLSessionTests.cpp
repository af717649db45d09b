/*
 * Runs upload and data tasks through a session whose network is replaced by the handlers of
 * KQURLSessionTesting. The fixture's post helper starts a task, drains the queues and returns what
 * the completion was given, so a test reads as a plain call and its outcome. For https the session
 * first puts the server's chain to ScriptedDelegate, whose answer field decides whether the
 * request goes on. The journal of requests then shows what was sent.
 */
#include "platform/net/KQURLSession.h"
#include "platform/net/KQURLSessionTesting.h"

#include "platform/testing/KQTestCertificates.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Stays at its defaults if the completion never runs; onDelegateQueue is then false, which tells
// that case from a success with no error.
struct Outcome {
    KQData data;
    std::shared_ptr<KQURLResponse> response;
    KQErrorRef error;
    bool onDelegateQueue = false;
};

// Answers a challenge at once with the disposition in answer and no credential, and keeps the
// challenge for later inspection. A test changes answer between posts to steer the next one.
class ScriptedDelegate : public KQURLSessionDelegate {
public:
    void URLSessionDidReceiveChallengeCompletionHandler(const std::shared_ptr<KQURLSession>&,
                                                       const std::shared_ptr<KQURLAuthenticationChallenge>& challenge,
                                                       ChallengeCompletion completionHandler) override {
        challenges.push_back(challenge);
        // Without a queue to compare with, this stays false.
        onQueue = queue && queue->isCurrent();
        completionHandler(answer, nullptr);
    }
    KQQueueRef queue;
    KQURLSessionAuthChallengeDisposition answer = KQURLSessionAuthChallengeDisposition::UseCredential;
    std::vector<std::shared_ptr<KQURLAuthenticationChallenge>> challenges;
    bool onQueue = false;
};

class KQURLSessionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("net.test.delegate");
        delegate = std::make_shared<ScriptedDelegate>();
        // The delegate needs the queue the session is given below, or its check of where it was
        // called could not succeed.
        delegate->queue = queue;
        auto configuration = KQURLSessionConfiguration::ephemeralSessionConfiguration();
        configuration.setHTTPCookieAcceptPolicy(KQHTTPCookieAcceptPolicy::Never);
        configuration.setHTTPCookieStorage(false);
        session = KQURLSession::sessionWithConfigurationDelegateDelegateQueue(configuration, delegate, queue);
    }
    // The completion writes to a local by reference, which holds because runUntilIdle drains the
    // queues before the function returns. With invalidateFirst the session is cancelled after
    // resume but before the queues run, so the task is still pending at that moment.
    Outcome post(const std::string& url, KQData body = {'h', 'i'}, bool invalidateFirst = false) {
        Outcome outcome;
        KQURLRequest request{url, "POST", {}};
        auto task = session->uploadTaskWithRequestFromDataCompletionHandler(
            request, body, [&](const KQData& data, const std::shared_ptr<KQURLResponse>& response, const KQErrorRef& error) {
                outcome = {data, response, error, queue->isCurrent()};
            });
        task->resume();
        if (invalidateFirst) session->invalidateAndCancel();
        runUntilIdle();
        return outcome;
    }
    KQQueueRef queue;
    std::shared_ptr<ScriptedDelegate> delegate;
    std::shared_ptr<KQURLSession> session;
};

TEST_F(KQURLSessionTest, RequestsWithoutAHandlerAreNotConnected) {
    Outcome outcome = post("http://nowhere.example/path");
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->domain(), KQURLErrorDomain);
    EXPECT_EQ(outcome.error->code(), KQURLErrorNotConnectedToInternet);
    EXPECT_TRUE(outcome.onDelegateQueue);
    // A string that is no URL gets an error code of its own, apart from that of a valid URL nobody
    // answers.
    EXPECT_EQ(post("not a url").error->code(), KQURLErrorBadURL);
}

TEST_F(KQURLSessionTest, HandlersAnswerByMethodAndPrefixAndRequestsAreRecorded) {
    // Order matters here, as the newest match wins. This wide prefix also starts /a/plain and
    // /a/down, so it is added first and the two narrower handlers take those URLs from it. /a/b
    // matches this one alone and gets its 500.
    KQURLSessionTesting::addHandler("POST", "http://server.example/a", [](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.statusCode = 500;
        reply.body = {'n', 'o'};
        return reply;
    });
    KQURLSessionTesting::addHandler("POST", "http://server.example/a/plain", [](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.kind = KQURLTestReply::Kind::NonHTTP;
        return reply;
    });
    KQURLSessionTesting::addHandler("GET", "http://server.example/", [](const KQURLTestRequest&) { return KQURLTestReply{}; });
    KQURLSessionTesting::addHandler("POST", "http://server.example/a/down", [](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.kind = KQURLTestReply::Kind::Error;
        reply.error = KQError::make(KQURLErrorDomain, -1001);
        return reply;
    });

    Outcome status = post("http://server.example/a/b", {'x'});
    ASSERT_EQ(status.error, nullptr);
    // A status of 500 is still an answer: the error stays null and the code is read from the
    // response.
    auto http = std::dynamic_pointer_cast<KQHTTPURLResponse>(status.response);
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->statusCode(), 500);
    EXPECT_EQ(status.data, (KQData{'n', 'o'}));

    Outcome plain = post("http://server.example/a/plain");
    ASSERT_NE(plain.response, nullptr);
    // The response exists but is not the HTTP kind, so callers have to check the cast before
    // asking for a status code.
    EXPECT_EQ(std::dynamic_pointer_cast<KQHTTPURLResponse>(plain.response), nullptr);

    Outcome failed = post("http://server.example/a/down");
    ASSERT_NE(failed.error, nullptr);
    EXPECT_EQ(failed.error->code(), -1001);
    EXPECT_EQ(failed.response, nullptr);

    EXPECT_NE(post("http://server.example/other").error, nullptr);  // only a GET handler there

    auto requests = KQURLSessionTesting::requests();
    // Four posts were made, and the one to /other counts although no handler answered it: requests
    // are recorded whether or not they get a reply.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].request.HTTPMethod, "POST");
    EXPECT_EQ(requests[0].body, KQData{'x'});
    EXPECT_EQ(requests[0].configuration.HTTPCookieAcceptPolicy(), KQHTTPCookieAcceptPolicy::Never);
    EXPECT_FALSE(requests[0].configuration.hasHTTPCookieStorage());
}

TEST_F(KQURLSessionTest, HTTPSPutsTheServerChainToTheDelegate) {
    const auto& certs = KQTestCertificates::shared();
    const std::string url = std::string("https://") + KQTestCertificates::kServerHost + "/path";
    // The full URL serves as its own prefix. The reply leaves status and kind at their defaults,
    // so the outcomes below turn on the chain and the delegate's answer alone.
    KQURLSessionTesting::addHandler("POST", url, [&](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.serverChain = {certs.evLeafDER, certs.caDER};
        return reply;
    });

    Outcome accepted = post(url);
    ASSERT_EQ(accepted.error, nullptr);
    // One post raises one challenge, and it comes before the completion reports success.
    ASSERT_EQ(delegate->challenges.size(), 1u);
    EXPECT_TRUE(delegate->onQueue);
    const auto& space = delegate->challenges[0]->protectionSpace();
    EXPECT_EQ(space.host, KQTestCertificates::kServerHost);
    EXPECT_EQ(space.authenticationMethod, KQURLAuthenticationMethodServerTrust);
    ASSERT_NE(space.serverTrust, nullptr);
    ASSERT_EQ(space.serverTrust->certificates().size(), 2u);
    // The leaf must stay first, in the order the server presented the chain.
    EXPECT_EQ(space.serverTrust->certificates()[0]->copyData(), certs.evLeafDER);

    delegate->answer = KQURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge;
    EXPECT_EQ(post(url).error->code(), KQURLErrorCancelled);

    // The default handling trusts only what the anchors trust.
    delegate->answer = KQURLSessionAuthChallengeDisposition::PerformDefaultHandling;
    // The same chain is refused before installTrustConfiguration and accepted after it, with the
    // delegate's answer unchanged. The installed trust is what makes the difference, so this post
    // has to come before the install.
    EXPECT_EQ(post(url).error->code(), KQURLErrorCancelled);
    certs.installTrustConfiguration();
    EXPECT_EQ(post(url).error, nullptr);
}

TEST_F(KQURLSessionTest, InvalidateAndCancelFailsWhatIsPendingAndReleasesTheDelegate) {
    KQURLSessionTesting::addHandler("POST", "http://server.example/", [](const KQURLTestRequest&) { return KQURLTestReply{}; });
    // The handler would have answered this URL, so the error comes from the invalidation and not
    // from a lack of a reply.
    Outcome outcome = post("http://server.example/x", {}, true);
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->code(), KQURLErrorCancelled);
    EXPECT_TRUE(session->isInvalidated());
    // Only the fixture's own pointer is left, which shows that the session has let go of its
    // delegate.
    EXPECT_EQ(delegate.use_count(), 1);
    // A task made after the invalidation fails in the same way as one that was pending.
    EXPECT_EQ(post("http://server.example/y").error->code(), KQURLErrorCancelled);
}

}  // namespace

TEST_F(KQURLSessionTest, DataTasksSendNoBodyAndRecordCachePolicyAndTimeOut) {
    KQURLSessionTesting::addHandler("GET", "http://server.example/", [](const KQURLTestRequest&) { return KQURLTestReply(); });
    // The method is left at its default, and the GET handler is the one that answers.
    KQURLRequest request;
    request.URL = "http://server.example/ping";
    request.cachePolicy = KQURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = 10;
    std::shared_ptr<KQURLResponse> response;
    session->dataTaskWithRequestCompletionHandler(request, [&](const KQData&, const std::shared_ptr<KQURLResponse>& r,
                                                               const KQErrorRef&) { response = r; })
        ->resume();
    runUntilIdle();
    ASSERT_TRUE(response);
    auto requests = KQURLSessionTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ(requests[0].request.cachePolicy, KQURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(requests[0].request.timeoutInterval, 10);
}
