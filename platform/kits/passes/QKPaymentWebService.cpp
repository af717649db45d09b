#include "platform/kits/passes/QKPaymentWebService.h"

#include <map>

#include "platform/core/KQDate.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/net/KQURLSession.h"
#include "platform/plist/KQJSON.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"

namespace {

inline constexpr const char* kErrorDomain = "QKPaymentWebServiceErrorDomain";

struct Script {
    std::mutex mutex;
    bool seeded = false;
    std::map<std::string, QKPaymentWebServiceResult> results;
};
Script& script() {
    static auto* s = new Script;
    return *s;
}

// Call with the script's mutex held.
void seedFromFile(Script& s) {
    if (s.seeded) return;
    s.seeded = true;
    const KQDictionary file = KQPlist::read(KQRoot::resolve(QKPaymentWebServiceScriptPath)).dictionaryValue();
    for (const auto& [operation, entry] : file) {
        const KQDictionary d = entry.dictionaryValue();
        QKPaymentWebServiceResult r;
        if (d["result"].isNumber()) r.result = d["result"].integerValue();
        if (d["error"].isNumber()) r.error = KQError::make(kErrorDomain, d["error"].integerValue());
        s.results[operation.stringValue()] = r;
    }
}

QKPaymentWebServiceResult resultFor(const std::string& operation) {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    seedFromFile(s);
    auto it = s.results.find(operation);
    return it == s.results.end() ? QKPaymentWebServiceResult{} : it->second;
}

}  // namespace

KQDictionary QKPaymentWebServiceContextWithArchive(const std::string& path) {
    return KQPlist::read(path).dictionaryValue();
}

bool QKPaymentWebServiceContextArchiveAtPath(const KQDictionary& context, const std::string& path) {
    auto data = KQPlist::dataFromValue(context, KQPlistFormat::Binary);
    return data && QAFWriteOwnerOnlyFile(*data, path);
}

namespace {

std::string component(const std::string& text) { return KQURL::percentEncodeQueryValue(text); }

}  // namespace

std::string QKRedactedValueDescription(const KQValue& value) {
    if (value.isNil()) return "(null)";
    const KQData bytes = value.isData() ? value.dataValue() : KQDataWithString(value.isString() ? value.stringValue()
                                                                                               : value.description());
    return KQDataHexString(KQCrypto::sha256(bytes)).substr(0, 8) + "/" + std::to_string(bytes.size());
}

std::string QKPaymentWebServiceContextRedactedDescription(const KQDictionary& context) {
    KQDictionary shown;
    for (const auto& [key, value] : context) {
        const std::string k = key.stringValue();
        if (k == QKPaymentWebServiceContextPushTokenKey || k == QKPaymentWebServiceContextAuthenticationDataKey ||
            k == QKPaymentWebServiceContextDeviceIdentifierKey) {
            shown.set(k, QKRedactedValueDescription(value));
        } else if (k == QKPaymentWebServiceContextVerificationRecordsKey) {
            KQArray ids;
            for (const auto& [uid, record] : value.dictionaryValue()) ids.add(uid);
            shown.set(k, ids);
        } else if (k == QKPaymentWebServiceContextRegistrationDateKey || k == QKPaymentWebServiceContextTSMPushTopicsKey ||
                   k == QKPaymentWebServiceContextPrimaryRegionKey) {
            shown.set(k, value);
        } else {
            shown.set(k, "<" + std::to_string(value.description().size()) + " bytes>");
        }
    }
    return KQValue(shown).description();
}

// MARK: - The service

std::shared_ptr<QKPaymentWebService> QKPaymentWebService::initWithContextTargetDeviceArchiver(
    KQDictionary context, std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice,
    std::weak_ptr<QKPaymentWebServiceArchiver> archiver) {
    std::shared_ptr<QKPaymentWebService> service(new QKPaymentWebService());
    service->context_ = std::move(context);
    service->targetDevice_ = std::move(targetDevice);
    service->archiver_ = std::move(archiver);
    return service;
}

KQQueueRef QKPaymentWebService::frameworkQueue() {
    static auto* queue = new KQQueueRef(KQQueue::serial("com.orvane.passes.webservice"));
    return *queue;
}

KQDictionary QKPaymentWebService::context() const {
    std::lock_guard lock(mutex_);
    return context_;
}

void QKPaymentWebService::setContext(KQDictionary context) {
    std::lock_guard lock(mutex_);
    context_ = std::move(context);
}

KQDictionary QKPaymentWebService::backgroundContext() const {
    std::lock_guard lock(mutex_);
    return backgroundContext_;
}

void QKPaymentWebService::setArchiver(std::weak_ptr<QKPaymentWebServiceArchiver> archiver) {
    note(archiver.expired() ? "setArchiver nil" : "setArchiver");
    std::lock_guard lock(mutex_);
    archiver_ = std::move(archiver);
}

bool QKPaymentWebService::needsRegistration() const {
    std::lock_guard lock(mutex_);
    return !context_[QKPaymentWebServiceContextRegistrationDateKey].isDate();
}

void QKPaymentWebService::removeVerificationRequestRecordForUniqueID(const std::string& uniqueID) {
    std::lock_guard lock(mutex_);
    KQDictionary records = context_[QKPaymentWebServiceContextVerificationRecordsKey].dictionaryValue();
    records.remove(uniqueID);
    context_.set(QKPaymentWebServiceContextVerificationRecordsKey, records);
}

void QKPaymentWebService::setConsistencyCheckBackoffLevel(int64_t level) {
    std::lock_guard lock(mutex_);
    KQDictionary region = context_[QKPaymentWebServiceContextPrimaryRegionKey].dictionaryValue();
    region.set(QKPaymentWebServiceRegionConsistencyCheckBackoffLevelKey, level);
    context_.set(QKPaymentWebServiceContextPrimaryRegionKey, region);
}

void QKPaymentWebService::note(std::string call) {
    QAFNotice(QAFLogGeneral(), "Payment web service call: %{public}s", call);
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(call));
}

std::vector<std::string> QKPaymentWebService::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void QKPaymentWebService::_setResult(const std::string& operation, QKPaymentWebServiceResult result) {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    seedFromFile(s);
    s.results[operation] = std::move(result);
}

void QKPaymentWebService::_resetResults() {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    s.results.clear();
    s.seeded = false;
}

std::shared_ptr<QKPaymentWebService> QKPaymentWebService::self() {
    return std::static_pointer_cast<QKPaymentWebService>(shared_from_this());
}

void QKPaymentWebService::answer(const std::string& operation, ResultCompletion completion) {
    const QKPaymentWebServiceResult r = resultFor(operation);
    frameworkQueue()->async([self = self(), completion = std::move(completion), r] {
        (void)self;
        if (completion) completion(r.result, r.error);
    });
}

void QKPaymentWebService::registerDeviceWithCompletion(ResultCompletion completion) {
    note("register");
    auto weak = std::weak_ptr<QKPaymentWebService>(self());
    answer("register", [weak, completion = std::move(completion)](int64_t result, KQErrorRef error) {
        auto service = weak.lock();
        if (service && result == 1 && !error) {
            KQDictionary context;
            std::shared_ptr<QKPaymentWebServiceArchiver> archiver;
            {
                std::lock_guard lock(service->mutex_);
                service->context_.set(QKPaymentWebServiceContextRegistrationDateKey, KQDate::now());
                context = service->context_;
                archiver = service->archiver_.lock();
            }
            if (archiver) archiver->archiveWebServiceContext(context);
        }
        if (completion) completion(result, error);
    });
}

void QKPaymentWebService::unregisterDeviceWithCompanionSerialNumberCompletion(const std::string& serialNumber,
                                                                              ResultCompletion completion) {
    note("unregister " + QKRedactedValueDescription(serialNumber));
    answer("unregister", std::move(completion));
}

void QKPaymentWebService::configurePaymentServiceWithCompletion(ResultCompletion completion) {
    note("configure");
    auto weak = std::weak_ptr<QKPaymentWebService>(self());
    answer("configure", [weak, completion = std::move(completion)](int64_t result, KQErrorRef error) {
        if (auto service = weak.lock(); service && result == 1 && !error) {
            std::lock_guard lock(service->mutex_);
            service->configured_ = true;
        }
        if (completion) completion(result, error);
    });
}

bool QKPaymentWebService::needsConfiguration() const {
    std::lock_guard lock(mutex_);
    return !configured_;
}

void QKPaymentWebService::deprovisionForRequestCompletion(const QKPaymentDeprovisionRequest& request,
                                                          ResultCompletion completion) {
    note("deprovision " + request.uniqueID);
    answer("deprovision", std::move(completion));
}

void QKPaymentWebService::registrationIsSupportedInCurrentRegionWithCompletion(
    std::function<void(bool, KQErrorRef)> completion) {
    note("regionSupport");
    answer("regionSupport", [completion = std::move(completion)](int64_t result, KQErrorRef error) {
        if (completion) completion(result == 1, error);
    });
}

void QKPaymentWebService::submitVerificationCodeVerificationDataForPassCompletion(const std::string& code,
                                                                                  const KQData& verificationData,
                                                                                  const std::shared_ptr<QKPaymentPass>& pass,
                                                                                  ResultCompletion completion) {
    (void)code, (void)verificationData;
    note("submitVerificationCode " + (pass ? pass->uniqueID : std::string("(null)")));
    answer("submitVerificationCode", std::move(completion));
}

void QKPaymentWebService::diagnosticSessionWithReasonSessionHandler(const std::string& reason,
                                                                    std::function<void()> handler) {
    note("diagnosticSession " + reason);
    frameworkQueue()->async([self = self(), handler = std::move(handler)] {
        (void)self;
        if (handler) handler();
    });
}

void QKPaymentWebService::invalidateBackgroundSession() {
    note("invalidateBackgroundSession");
    {
        std::lock_guard lock(mutex_);
        if (session_) session_->invalidateAndCancel();
        if (backgroundDelegate_.expired()) return;
    }
    _reportSessionInvalid();
}

void QKPaymentWebService::invalidate() {
    note("invalidate");
    std::lock_guard lock(mutex_);
    invalidated_ = true;
}

bool QKPaymentWebService::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

void QKPaymentWebService::startBackgroundURLSessionWithIdentifierContextBackgroundDelegateCompletion(
    const std::string& identifier, KQDictionary context, std::weak_ptr<QKPaymentWebServiceBackgroundDelegate> delegate,
    std::function<void()> completion) {
    note("startBackgroundURLSession " + identifier);
    {
        std::lock_guard lock(mutex_);
        backgroundContext_ = std::move(context);
        backgroundDelegate_ = std::move(delegate);
        if (!session_ || session_->isInvalidated())
            session_ = KQURLSession::sessionWithConfigurationDelegateDelegateQueue(
                KQURLSessionConfiguration::ephemeralSessionConfiguration(), nullptr, frameworkQueue());
    }
    frameworkQueue()->async([self = self(), completion = std::move(completion)] {
        (void)self;
        if (completion) completion();
    });
}

std::shared_ptr<QKPaymentWebServiceBackgroundDelegate> QKPaymentWebService::backgroundDelegate() const {
    std::lock_guard lock(mutex_);
    return backgroundDelegate_.lock();
}

std::string QKPaymentWebService::serviceURL() const {
    std::lock_guard lock(mutex_);
    const KQValue url = context_[QKPaymentWebServiceContextServiceURLKey];
    return url.isString() ? url.stringValue() : QKPaymentWebServiceDefaultServiceURL;
}

void QKPaymentWebService::fetch(const std::string& path, std::function<void(std::optional<KQData>)> done) {
    std::shared_ptr<KQURLSession> session;
    {
        std::lock_guard lock(mutex_);
        session = session_;
    }
    if (!session) {
        QAFError(QAFLogGeneral(), "Payment web service: no background session for %{public}s", path);
        return;
    }
    KQURLRequest request;
    request.URL = serviceURL() + path;
    auto task = session->dataTaskWithRequestCompletionHandler(
        request, [path, done = std::move(done)](const KQData& data, const std::shared_ptr<KQURLResponse>& response,
                                                const KQErrorRef& error) {
            auto http = kq::as<KQHTTPURLResponse>(response);
            if (error || !http || http->statusCode() != 200) {
                QAFError(QAFLogGeneral(), "Payment web service: %{public}s failed: %ld %@", path,
                         http ? http->statusCode() : int64_t(0), error);
                return;
            }
            done(data);
        });
    task->resume();
}

void QKPaymentWebService::backgroundDownloadPassesSinceLastUpdatedTag(bool sinceLastUpdatedTag) {
    note(std::string("backgroundDownloadPasses ") + (sinceLastUpdatedTag ? "YES" : "NO"));
    const KQValue device = context()[QKPaymentWebServiceContextDeviceIdentifierKey];
    if (!device.isString() || device.stringValue().empty()) {
        QAFError(QAFLogGeneral(), "Payment web service: no device identifier; not downloading passes");
        return;
    }
    std::string path = "/devices/" + component(device.stringValue()) + "/passes";
    const KQValue tag = backgroundContext()[QKPaymentWebServiceBackgroundContextLastUpdatedTagKey];
    if (sinceLastUpdatedTag && tag.isString()) path += "?passesUpdatedSince=" + component(tag.stringValue());
    auto weak = std::weak_ptr<QKPaymentWebService>(self());
    fetch(path, [weak](std::optional<KQData> body) {
        auto service = weak.lock();
        if (!service || !body) return;
        const KQDictionary list = KQJSON::valueWithData(*body).dictionaryValue();
        for (const KQValue& entry : list["passes"].arrayValue()) {
            const KQDictionary pass = entry.dictionaryValue();
            if (pass["passTypeIdentifier"].isString() && pass["serialNumber"].isString())
                service->backgroundDownloadWithPassTypeIdentifierSerialNumber(pass["passTypeIdentifier"].stringValue(),
                                                                              pass["serialNumber"].stringValue());
        }
        if (list[QKPaymentWebServiceBackgroundContextLastUpdatedTagKey].isString()) {
            KQDictionary background;
            std::shared_ptr<QKPaymentWebServiceArchiver> archiver;
            {
                std::lock_guard lock(service->mutex_);
                service->backgroundContext_.set(QKPaymentWebServiceBackgroundContextLastUpdatedTagKey,
                                                list[QKPaymentWebServiceBackgroundContextLastUpdatedTagKey]);
                background = service->backgroundContext_;
                archiver = service->archiver_.lock();
            }
            if (archiver) archiver->archiveWebServiceBackgroundContext(background);
        }
        if (!list.contains("serialNumbers")) return;
        std::vector<std::string> serials;
        for (const KQValue& serial : list["serialNumbers"].arrayValue())
            if (serial.isString()) serials.push_back(serial.stringValue());
        if (auto delegate = service->backgroundDelegate())
            delegate->paymentWebServiceDidDownloadSerialNumbersForInstalledPassesInRegion(
                service, serials, list["region"].isString() ? list["region"].stringValue() : std::string());
    });
}

void QKPaymentWebService::backgroundDownloadRemotePassAssetsForSuffixesAndScreenScales(
    const std::shared_ptr<QKPaymentPass>& pass, const KQDictionary& sizes) {
    note("backgroundDownloadRemotePassAssets " + (pass ? pass->uniqueID : std::string("(null)")) + " " +
         KQValue(sizes).description());
    if (!pass) return;
    auto accessor = kq::as<QKFileDataAccessor>(pass->dataAccessor());
    if (!accessor) return;
    auto weak = std::weak_ptr<QKPaymentWebService>(self());
    fetch("/passes/" + component(pass->passTypeIdentifier) + "/" + component(pass->serialNumber) + "/assets",
          [weak, pass, accessor](std::optional<KQData> body) {
              auto service = weak.lock();
              if (!service || !body) return;
              // File names come from the server: each must be a plain name inside the bundle.
              for (const auto& [name, bytes] : KQPlist::valueFromData(*body).dictionaryValue()) {
                  if (!name.isString() || !QKPassUniqueIDIsValid(name.stringValue()) || !bytes.isData()) {
                      QAFError(QAFLogGeneral(), "Payment web service: dropping a remote asset with a bad name");
                      continue;
                  }
                  KQFileManager::defaultManager()->writeData(bytes.dataValue(), accessor->bundlePath() + "/" + name.stringValue(),
                                                             KQDataWritingAtomic);
              }
              accessor->setRemoteAssetsDownloaded(true);
              if (auto delegate = service->backgroundDelegate())
                  delegate->paymentWebServiceDidDownloadPassRemoteAssetsCompletion(service, pass, nullptr);
          });
}

void QKPaymentWebService::backgroundDownloadWithPassTypeIdentifierSerialNumber(const std::string& passTypeIdentifier,
                                                                               const std::string& serialNumber) {
    note("backgroundDownload " + passTypeIdentifier + ":" + serialNumber);
    auto weak = std::weak_ptr<QKPaymentWebService>(self());
    fetch("/passes/" + component(passTypeIdentifier) + "/" + component(serialNumber), [weak](std::optional<KQData> body) {
        auto service = weak.lock();
        if (!service || !body) return;
        auto pass = kq::as<QKPaymentPass>(QKPass::passWithArchiveData(*body));
        if (!pass || !QKPassUniqueIDIsValid(pass->uniqueID)) {
            QAFError(QAFLogGeneral(), "Payment web service: the downloaded pass is no valid payment pass");
            return;
        }
        const std::string folder = KQFileManager::defaultManager()->temporaryDirectory() + "/PaymentWebServiceDownloads";
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, KQDictionary{{KQFilePosixPermissions, int64_t(0700)}});
        auto bundle = QKPassWriteBundle(*pass, folder);
        auto accessor = bundle ? QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(*bundle)) : nullptr;
        if (!accessor) {
            QAFError(QAFLogGeneral(), "Payment web service: could not store the downloaded pass %@", pass->uniqueID);
            return;
        }
        accessor->setRemoteAssetsDownloaded(false);
        pass->setDataAccessor(accessor);
        if (auto delegate = service->backgroundDelegate()) delegate->paymentWebServiceDidDownloadPass(service, pass);
    });
}

void QKPaymentWebService::_reportSessionInvalid() {
    frameworkQueue()->async([self = self()] {
        if (auto delegate = self->backgroundDelegate()) delegate->paymentWebServiceBackgroundSessionDidBecomeInvalid(self);
    });
}
