#include "companion/internal/ZEBInternalUserStudyAssetManager.h"

#include <algorithm>

#include "companion/internal/ZEBGWUserStudyDataBlob.h"
#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/internal/KQURLRequest+S3.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJDomainAccessor.h"

KQ_REGISTER_CLASS(ZEBInternalUserStudyAssetManager)

std::shared_ptr<KQBundle> ZEBInternalUserStudyAssetManager::detailBundle() {
    return KQBundle::bundleWithPath(KQRoot::resolve(ZEBInternalUserStudyBundlePath));
}

std::shared_ptr<KQBundle> ZEBInternalUserStudyAssetManager::textsBundle() {
    // The study bundle is installed with its detail file only where the study runs; its texts
    // are the app's unless it brings its own.
    auto study = detailBundle();
    if (study && study->pathForResource(ZEBUserStudyStringsTable, "strings")) return study;
    return KQBundle::mainBundle();
}

std::string ZEBInternalUserStudyAssetManager::text(const std::string& key) {
    auto bundle = textsBundle();
    return bundle ? bundle->localizedStringForKey(key, std::string(), ZEBUserStudyStringsTable) : std::string();
}

std::optional<KQDictionary> ZEBInternalUserStudyAssetManager::sparwellDetailInfo() {
    auto bundle = detailBundle();
    if (!bundle) return std::nullopt;
    auto file = bundle->pathForResource("SparwellDetail", "plist");
    if (!file) return std::nullopt;
    const KQValue value = KQPlist::read(*file);
    if (!value.isDictionary()) return std::nullopt;
    return value.dictionaryValue();
}

std::optional<std::string> ZEBInternalUserStudyAssetManager::path() {
    auto info = sparwellDetailInfo();
    if (!info || !(*info)["path"].isString()) return std::nullopt;
    return (*info)["path"].stringValue();
}

std::optional<std::string> ZEBInternalUserStudyAssetManager::filePath() {
    auto p = path();
    if (!p) return std::nullopt;
    return "file://" + *p;
}

namespace {

constexpr size_t kPreambleSize = 100;
constexpr size_t kReadSize = 1024;

std::optional<std::string> detailValue(const char* key) {
    auto info = ZEBInternalUserStudyAssetManager::sparwellDetailInfo();
    if (!info || !(*info)[key].isString()) return std::nullopt;
    return (*info)[key].stringValue();
}

KQErrorRef uploadError(int64_t code, const std::string& description, KQDictionary extra = {}) {
    extra.set(KQLocalizedDescriptionKey, description);
    return KQError::make(ZEBUserStudyUploadErrorDomain, code, extra);
}

// https, or plain http to this machine only (tests).
bool acceptableURL(const std::string& url) {
    if (url.rfind("https://", 0) == 0) return true;
    for (const char* loopback : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        const std::string prefix = loopback;
        if (url.rfind(prefix, 0) == 0 && (url.size() == prefix.size() || url[prefix.size()] == ':' || url[prefix.size()] == '/'))
            return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> ZEBInternalUserStudyAssetManager::URLString() { return detailValue("URLString"); }
std::optional<std::string> ZEBInternalUserStudyAssetManager::bucketName() { return detailValue("bucketName"); }
std::optional<std::string> ZEBInternalUserStudyAssetManager::keyIdentifier() { return detailValue("keyIdentifier"); }
std::optional<std::string> ZEBInternalUserStudyAssetManager::userName() { return detailValue("userName"); }

void ZEBInternalUserStudyAssetManager::clearVideoFile() {
    if (auto p = path()) std::remove(KQRoot::resolve(*p).c_str());
}

KQData ZEBInternalUserStudyAssetManager::metadata() const {
    const int64_t testingID = ZEBCurrentCameraUserTestingID();
    const std::string phoneType = KQDeviceAnswers::copyAnswer(KQDeviceAnswerProductType).stringValue();
    uint32_t wrist = 0, crown = 0, material = 0;
    std::string watchType;
    auto app = ZEBPreferencesAppController::shared();
    if (testingID != 0) {
        auto record = ZEBInternalUserStudyDataManager::sharedManager();
        wrist = static_cast<uint32_t>(record->wristChoice());
        crown = static_cast<uint32_t>(record->crownChoice());
        material = static_cast<uint32_t>(record->material());
    } else if (auto watch = app ? app->activeWatch() : nullptr) {
        watchType = watch->valueForProperty(VXDevicePropertyProductType).stringValue();
        material = static_cast<uint32_t>(watch->valueForProperty(VXDevicePropertyEnclosureMaterial).doubleValue());
        const auto id = watch->pairingID();
        const std::string store = watch->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue();
        if (auto domain = id ? QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.orvane.veska", *id, store)
                             : nullptr) {
            wrist = domain->boolForKey("wornOnRightArm") ? 1 : 0;
            crown = domain->boolForKey("invertUI") ? 1 : 0;
        }
    }
    auto blob = ZEBGWUserStudyDataBlob::init();
    blob->setVersion(3);
    blob->setReportedRightWrist(wrist);
    blob->setReportedCrownOrientation(crown);
    blob->setUserStudyVersion(static_cast<uint32_t>(testingID));
    blob->setWatchSizeClass(0);
    blob->setWatchMaterial(material);
    blob->setWatchProductType(watchType);
    blob->setPhoneProductType(phoneType);
    auto setup = app ? app->setupController() : nullptr;
    auto detector = setup ? setup->visualDetector() : nullptr;
    if (detector) {
        for (const auto& o : detector->confidenceObservations()) {
            auto r = ZEBGWScannedResults::init();
            r->setTime(o->observationTime());
            r->setNone(o->none());
            r->setInvalid(o->invalid());
            r->setLeftWristRightCrown(o->leftWristRightCrown());
            r->setLeftWristLeftCrown(o->leftWristLeftCrown());
            r->setRightWristRightCrown(o->rightWristRightCrown());
            r->setRightWristLeftCrown(o->rightWristLeftCrown());
            r->setDock(o->dock());
            r->setPalm(o->palm());
            blob->addResults(r);
        }
    }
    return blob->data();
}

KQData ZEBInternalUserStudyAssetManager::payloadHead(const KQData& record) {
    KQData head(kPreambleSize, 0);
    const std::string length = KQFormat("%ld", static_cast<long>(record.size()));
    std::copy(length.begin(), length.end(), head.begin());
    head.insert(head.end(), record.begin(), record.end());
    return head;
}

void ZEBInternalUserStudyAssetManager::requestDataForVideoAssetWithCompletion(AssetCompletion completion) {
    if (assembling_) return;  // one reading at a time: the later caller is dropped
    assembling_ = true;
    videoAssetWithCompletion_ = std::move(completion);
    data_ = payloadHead(metadata());
    auto p = path();
    FILE* raw = p ? std::fopen(KQRoot::resolve(*p).c_str(), "rb") : nullptr;
    if (!raw) {
        KQLogDefault(zeb_log(), "The scan video cannot be read");
        auto self = selfRef();
        KQQueue::main()->async([self] { self->_completeStream(uploadError(ZEBUserStudyUploadErrorVideo, "No scan video")); });
        return;
    }
    inputStream_ = std::shared_ptr<FILE>(raw, [](FILE* f) { std::fclose(f); });
    readNext();
}

// One piece per main-queue turn, as a stream scheduled on the main run loop reads.
void ZEBInternalUserStudyAssetManager::readNext() {
    auto self = selfRef();
    std::weak_ptr<FILE> stream = inputStream_;
    KQQueue::main()->async([self, stream] {
        // A read queued for a reading that has completed must not continue a later one.
        auto held = stream.lock();
        if (!held || held != self->inputStream_) return;
        FILE* file = held.get();
        uint8_t buffer[kReadSize];
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n == 0 && std::ferror(file)) {
            KQLogDefault(zeb_log(), "bytesRead was %{public}@", std::string("-1"));
            return self->_completeStream(uploadError(ZEBUserStudyUploadErrorVideo, "The scan video could not be read"));
        }
        if (n == 0) {
            KQLogDefault(zeb_log(), "Read an empty buffer");
            return self->_completeStream(nullptr);
        }
        self->data_.insert(self->data_.end(), buffer, buffer + n);
        if (n < kReadSize) {
            KQLogDefault(zeb_log(), "Supplied bytes and did complete");
            return self->_completeStream(nullptr);
        }
        self->readNext();
    });
}

void ZEBInternalUserStudyAssetManager::_completeStream(const KQErrorRef& error) {
    KQLogDefault(zeb_log(), "Completed Ingesting Blob");
    inputStream_.reset();  // closes the file; a read already queued then finds no stream
    assembling_ = false;   // a request from now on, the completion's own too, reads the video again
    _reportAssetLoaded(error);
}

void ZEBInternalUserStudyAssetManager::_reportAssetLoaded(const KQErrorRef& error) {
    auto completion = std::move(videoAssetWithCompletion_);
    videoAssetWithCompletion_ = nullptr;
    KQData payload = error ? KQData{} : std::move(data_);
    data_.clear();
    if (!completion) return;
    KQLogDefault(zeb_log(), "Call out to completion.");
    completion(payload, error);
}

void ZEBInternalUserStudyAssetManager::uploadDataWithCompletion(
    const KQData& payload, std::function<void(bool success, const KQErrorRef& error)> completion) {
    auto done = [completion](bool success, KQErrorRef error) {
        KQQueue::main()->async([completion, success, error] {
            if (completion) completion(success, error);
        });
    };
    const auto base = URLString(), bucket = bucketName(), keyID = keyIdentifier(), secret = userName();
    if (!base || !bucket || !keyID || !secret)
        return done(false, uploadError(ZEBUserStudyUploadErrorNoDetail, "The study detail file is incomplete"));
    if (!acceptableURL(*base))
        return done(false, uploadError(ZEBUserStudyUploadErrorInsecureURL, "The study server is not reached over https"));
    const std::string key = KQUUID::random().UUIDString();
    KQURLRequest request;
    request.URL = KQFormat("%@/%@/%@", *base, *bucket, key);
    auto config = S3AccessConfig::initWithAWSAccessKeyIDAWSSecretAccessKey(*keyID, *secret);
    auto content = S3Content::initWithContentFilenameBucketGzip(payload, key, *bucket, true);
    KQData body;
    S3::s3_setS3HeadersWithContentAccessConfig(request, body, *content, *config, KQDate::now());
    // The key, the signature and the detail stay out of the log.
    KQLogDefault(zeb_log(), "Uploading a study payload of %lu bytes", static_cast<unsigned long>(body.size()));
    auto session = KQURLSession::sessionWithConfigurationDelegateDelegateQueue({}, nullptr, nullptr);
    uploadTask_ = session->uploadTaskWithRequestFromDataCompletionHandler(
        request, body, [done](const KQData&, const std::shared_ptr<KQURLResponse>& response, const KQErrorRef& error) {
            if (error) return done(false, error);
            auto http = std::dynamic_pointer_cast<KQHTTPURLResponse>(response);
            const int64_t status = http ? http->statusCode() : 0;
            if (status < 200 || status > 299)
                return done(false, uploadError(ZEBUserStudyUploadErrorHTTPStatus,
                                               KQFormat("The study server answered %ld", static_cast<long>(status)),
                                               {{"statusCode", status}}));
            done(true, nullptr);
        });
    uploadTask_->resume();
}
