#pragma once

// Test face of the HTTP client: scripted answers and the journal of
// requests. Dropped by the test reset.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/KQURLSession.h"

struct KQURLTestRequest {
    KQURLRequest request;
    KQData body;
    KQURLSessionConfiguration configuration;
};

struct KQURLTestReply {
    enum class Kind { HTTP, NonHTTP, Error };
    Kind kind = Kind::HTTP;
    int64_t statusCode = 200;
    KQData body;
    KQErrorRef error;
    // DER certificates the server presents, leaf first (https only).
    std::vector<KQData> serverChain;
};

namespace KQURLSessionTesting {
using Handler = std::function<KQURLTestReply(const KQURLTestRequest&)>;

// The newest handler whose method matches and whose prefix starts the URL answers.
void addHandler(const std::string& method, const std::string& URLPrefix, Handler handler);
// Every request that reached the (absent) network, in order.
std::vector<KQURLTestRequest> requests();
void reset();
// Plain-http answers reach their task this many virtual seconds after the
// request (0, at once, after a reset): a server that is slow to answer.
void setReplyDelay(double seconds);
}  // namespace KQURLSessionTesting
