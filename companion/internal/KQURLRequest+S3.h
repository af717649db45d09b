#pragma once

// One signed PUT to an object-storage service (shared-key signature of the
// storage REST interface, version 2): the content to send, the credentials,
// and the operations that fill a request with body, method and headers.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/net/KQURLSession.h"

class S3Content : public KQObject {
    KQ_CLASS(S3Content, KQObject)

public:
    static std::shared_ptr<S3Content> initWithContentFilenameBucketGzip(KQData content, std::string filename,
                                                                         std::string bucket, bool gzip);

    // "application/zlib" with gzip on, "text/plain" with it off.
    std::string mimeType() const { return gzip_ ? "application/zlib" : "text/plain"; }
    // The compressed content, made once; none with gzip off or when the compressor cannot start.
    std::optional<KQData> gzipContent();
    static std::optional<KQData> _gzipCompressData(const KQData& data);

    const KQData& content() const { return content_; }
    void setContent(KQData content) {
        content_ = std::move(content);
        gzipContentCache_.reset();
    }
    const std::string& filename() const { return filename_; }
    void setFilename(std::string name) { filename_ = std::move(name); }
    const std::string& bucket() const { return bucket_; }
    void setBucket(std::string bucket) { bucket_ = std::move(bucket); }
    bool gzip() const { return gzip_; }
    void setGzip(bool gzip) { gzip_ = gzip; }

protected:
    S3Content() = default;

private:
    std::optional<KQData> gzipContentCache_;
    bool gzip_ = false;
    std::string filename_;
    std::string bucket_;
    KQData content_;
};

class S3AccessConfig : public KQObject {
    KQ_CLASS(S3AccessConfig, KQObject)

public:
    static std::shared_ptr<S3AccessConfig> initWithAWSAccessKeyIDAWSSecretAccessKey(std::string accessKeyID,
                                                                                    std::string secretAccessKey);

    const std::string& AWSAccessKeyID() const { return AWSAccessKeyID_; }
    void setAWSAccessKeyID(std::string accessKeyID) { AWSAccessKeyID_ = std::move(accessKeyID); }
    const std::string& AWSSecretAccessKey() const { return AWSSecretAccessKey_; }
    void setAWSSecretAccessKey(std::string secretAccessKey) { AWSSecretAccessKey_ = std::move(secretAccessKey); }

protected:
    S3AccessConfig() = default;

private:
    std::string AWSAccessKeyID_;
    std::string AWSSecretAccessKey_;
};

namespace S3 {
// Fills body, "Content-Length", "Content-Type", method "PUT", "Date" and
// "Authorization" ("AWS " + key id + ":" + signature, the word the storage
// interface fixes). The content travels raw as "text/plain" when the
// compressor cannot start.
void s3_setS3HeadersWithContentAccessConfig(KQURLRequest& request, KQData& body, S3Content& content,
                                            const S3AccessConfig& config, const KQDate& date);
// "/" + bucket + "/" + file name.
std::string AWSCanonicalizedResourceWithBucketFileName(const std::string& bucket, const std::string& fileName);
// verb, an empty digest line, type, date, resource, one per line; the digest argument is not used.
std::string AWSStringToSignWithHTTPVerbContentMD5ContentTypeDateCanonicalizedResource(
    const std::string& verb, const std::string& contentMD5, const std::string& contentType, const std::string& date,
    const std::string& resource);
// "E, d MMM yyyy HH:mm:ss zzz" in GMT with the POSIX locale, as the server parses it.
std::string _formatHTTPDate(const KQDate& date);
}  // namespace S3
