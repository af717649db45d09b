#pragma once

// Reads the server-driven page markup (see docs/settings.md, "Server-driven
// pages") into a KFPObjectModel, from data in memory or from a request on
// the shared HTTP session, and hands it to its delegate with the
// document's action signal. Data in memory is delivered before the load
// call returns; a request's answer arrives later on the main queue.

#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/net/KQURLSession.h"
#include "platform/settingskit/KFPObjectModel.h"

class KFPLoader;

// The document's action: what its receiver does with the object model.
inline constexpr int64_t KFPActionSignalLoad = 0;
inline constexpr int64_t KFPActionSignalPresent = 2;
inline constexpr int64_t KFPActionSignalPop = 4;

inline constexpr const char KFPLoaderErrorDomain[] = "KFPLoaderErrorDomain";
inline constexpr int64_t KFPLoaderErrorMalformed = 1;     // not well-formed XML
inline constexpr int64_t KFPLoaderErrorNotMarkup = 2;     // another root element, or a bad action
inline constexpr int64_t KFPLoaderErrorDeclaresDTD = 3;   // a document type declaration
inline constexpr int64_t KFPLoaderErrorTooLarge = 4;      // over KFPLoaderMaximumSize
inline constexpr int64_t KFPLoaderErrorHTTPStatus = 5;    // not 2xx; the status under "statusCode"
inline constexpr size_t KFPLoaderMaximumSize = 4 * 1024 * 1024;

class KFPLoaderDelegate {
public:
    virtual ~KFPLoaderDelegate() = default;
    virtual void loaderReceivedObjectModelActionSignal(const std::shared_ptr<KFPLoader>& loader,
                                                       const std::shared_ptr<KFPObjectModel>& model, int64_t signal) = 0;
    virtual void loaderDidFailWithError(const std::shared_ptr<KFPLoader>& loader, const KQErrorRef& error) = 0;
};

class KFPLoader : public KQObject {
    KQ_CLASS(KFPLoader, KQObject)

public:
    // The style is applied to every object model before it is delivered.
    static std::shared_ptr<KFPLoader> initWithStyle(std::shared_ptr<XKTFarpaneSetupStyle> style);
    ~KFPLoader() override;

    void setDelegate(std::weak_ptr<KFPLoaderDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KFPLoaderDelegate> delegate() const { return delegate_.lock(); }

    void loadXMLUIWithDataBaseURL(const KQData& data, const std::string& baseURL);
    // Sends the request (with `body`, if any); the answer's markup is read
    // with the request's URL as base URL.
    void loadXMLUIWithRequest(const KQURLRequest& request, KQData body = {});
    // Nothing more reaches the delegate.
    void cancel();
    bool isCancelled() const { return cancelled_; }

    // The URL of the last load (the base URL of data, the request's URL).
    const std::string& url() const { return url_; }

    // The reading itself: the object model, or nil with `error` set.
    static std::shared_ptr<KFPObjectModel> objectModelWithData(const KQData& data, const std::string& baseURL,
                                                               int64_t* signal, KQErrorRef* error);

protected:
    KFPLoader() = default;

private:
    void deliver(const KQData& data, const std::string& baseURL);
    void fail(const KQErrorRef& error);

    std::shared_ptr<XKTFarpaneSetupStyle> style_;
    std::weak_ptr<KFPLoaderDelegate> delegate_;
    std::string url_;
    bool cancelled_ = false;
    uint64_t generation_ = 0;
};
