#pragma once

// One signed PUT to an object-storage service (shared-key signature of the
// storage REST interface, version 2): the content to send, the credentials,
// and the operations that fill a request with body, method and headers.

#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"
#include "platform/net/KQURLSession.h"

class S3Content {
public:
    S3Content(KQData content, std::string filename, std::string bucket, bool gzip)
        : gzip_(gzip), filename_(std::move(filename)), bucket_(std::move(bucket)), content_(std::move(content)) {}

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

private:
    std::optional<KQData> gzipContentCache_;
    bool gzip_;
    std::string filename_;
    std::string bucket_;
    KQData content_;
};

struct S3AccessConfig {
    std::string AWSAccessKeyID;
    std::string AWSSecretAccessKey;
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
