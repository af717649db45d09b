#pragma once
// Where the internal user study keeps its resources: a bundle present only on
// internal installs, with a detail file naming the scan video's path.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/core/KQError.h"
#include "platform/fs/KQBundle.h"
#include "platform/net/KQURLSession.h"

inline constexpr const char ZEBInternalUserStudyBundlePath[] = "/OrvaneInternal/Library/Bundles/Sparwell.bundle";
// The study's strings table.
inline constexpr const char ZEBUserStudyStringsTable[] = "User_Study";

inline constexpr const char ZEBUserStudyUploadErrorDomain[] = "ZEBUserStudyUploadErrorDomain";
inline constexpr int64_t ZEBUserStudyUploadErrorNoDetail = 1;      // a detail value is missing
inline constexpr int64_t ZEBUserStudyUploadErrorInsecureURL = 2;   // not https (loopback excepted)
inline constexpr int64_t ZEBUserStudyUploadErrorHTTPStatus = 3;    // "statusCode" in the user info
inline constexpr int64_t ZEBUserStudyUploadErrorVideo = 4;         // the scan video could not be read

class ZEBInternalUserStudyAssetManager : public KQObject {
    KQ_CLASS(ZEBInternalUserStudyAssetManager, KQObject)

public:
    static std::shared_ptr<ZEBInternalUserStudyAssetManager> init() {
        return std::shared_ptr<ZEBInternalUserStudyAssetManager>(new ZEBInternalUserStudyAssetManager());
    }
    // Opened anew on every call; nil when the folder does not exist.
    static std::shared_ptr<KQBundle> detailBundle();
    // The bundle whose "User_Study" table gives the study's texts: the study
    // bundle when it carries the table, else the app's own, which ships it.
    static std::shared_ptr<KQBundle> textsBundle();
    // The text of `key` in that table; empty when the table lacks it.
    static std::string text(const std::string& key);
    // The "SparwellDetail" plist's dictionary; none without the bundle or the file.
    static std::optional<KQDictionary> sparwellDetailInfo();
    static std::optional<std::string> path();
    // "file://" + path; none without a path.
    static std::optional<std::string> filePath();
    static std::optional<std::string> URLString();
    static std::optional<std::string> bucketName();
    static std::optional<std::string> keyIdentifier();
    static std::optional<std::string> userName();
    // Deletes the scan video; a failure is ignored.
    static void clearVideoFile();

    // The encoded study record.
    KQData metadata() const;
    // The payload: a 100-byte length preamble, the record, the scan video. The
    // completion runs once, on the main queue; a video that cannot be read
    // completes with an error (and no payload).
    using AssetCompletion = std::function<void(const KQData& payload, const KQErrorRef& error)>;
    void requestDataForVideoAssetWithCompletion(AssetCompletion completion);
    // One signed, gzip-compressed PUT; success only for a 2xx answer. The
    // completion runs on the main queue.
    void uploadDataWithCompletion(const KQData& payload, std::function<void(bool success, const KQErrorRef& error)> completion);
    // The preamble and record the payload starts with.
    static KQData payloadHead(const KQData& record);

    // Ends the reading (a second end reaches nobody), then hands the payload over.
    void _completeStream(const KQErrorRef& error);
    // Calls the stored completion once with the payload (none after an error) and drops both.
    void _reportAssetLoaded(const KQErrorRef& error);

    // The reader of the scan video, from the first request until the reading ends.
    const std::shared_ptr<FILE>& inputStream() const { return inputStream_; }
    void setInputStream(std::shared_ptr<FILE> stream) { inputStream_ = std::move(stream); }
    const KQData& data() const { return data_; }
    void setData(KQData data) { data_ = std::move(data); }
    const AssetCompletion& videoAssetWithCompletion() const { return videoAssetWithCompletion_; }
    void setVideoAssetWithCompletion(AssetCompletion completion) { videoAssetWithCompletion_ = std::move(completion); }
    const std::shared_ptr<KQURLSessionTask>& uploadTask() const { return uploadTask_; }
    void setUploadTask(std::shared_ptr<KQURLSessionTask> task) { uploadTask_ = std::move(task); }

protected:
    ZEBInternalUserStudyAssetManager() = default;

private:
    std::shared_ptr<ZEBInternalUserStudyAssetManager> selfRef() {
        return std::static_pointer_cast<ZEBInternalUserStudyAssetManager>(shared_from_this());
    }
    void readNext();

    std::shared_ptr<FILE> inputStream_;
    KQData data_;
    AssetCompletion videoAssetWithCompletion_;
    std::shared_ptr<KQURLSessionTask> uploadTask_;
    // From a request until its reading completes: a request meanwhile is dropped. Not the stream itself, since
    // a missing video completes a turn later without ever opening one.
    bool assembling_ = false;
};
