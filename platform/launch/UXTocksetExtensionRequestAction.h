#pragma once

// An action handed to an application with an open request: the watch app's
// extension request. The opened application handles it and answers with a
// response dictionary; the handler then runs once, on the main queue. No
// application runs here: the launcher answers each action of a successful
// open with an empty response on the next main-queue turn, unless the test
// face holds the answers back (KQApplicationTesting::holdActionResponses).

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class UXTocksetExtensionRequestAction : public KQObject {
    KQ_CLASS(UXTocksetExtensionRequestAction, KQObject)

public:
    using Handler = std::function<void(const KQDictionary& response)>;
    static std::shared_ptr<UXTocksetExtensionRequestAction> initWithRequestWithHandler(KQDictionary request, Handler handler);

    const KQDictionary& request() const { return request_; }
    // Runs the handler the first time only.
    void _respondWithResponse(const KQDictionary& response);
    bool hasResponded() const { return responded_; }

protected:
    UXTocksetExtensionRequestAction() = default;

private:
    KQDictionary request_;
    Handler handler_;
    bool responded_ = false;
};
