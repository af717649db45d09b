#include "companion/internal/KQURLRequest+S3.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQGzip.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQHMAC.h"

KQ_REGISTER_CLASS(S3Content)
KQ_REGISTER_CLASS(S3AccessConfig)

std::shared_ptr<S3Content> S3Content::initWithContentFilenameBucketGzip(KQData content, std::string filename,
                                                                     std::string bucket, bool gzip) {
    std::shared_ptr<S3Content> made(new S3Content());
    made->content_ = std::move(content);
    made->filename_ = std::move(filename);
    made->bucket_ = std::move(bucket);
    made->gzip_ = gzip;
    return made;
}

std::shared_ptr<S3AccessConfig> S3AccessConfig::initWithAWSAccessKeyIDAWSSecretAccessKey(std::string accessKeyID,
                                                                                      std::string secretAccessKey) {
    std::shared_ptr<S3AccessConfig> made(new S3AccessConfig());
    made->AWSAccessKeyID_ = std::move(accessKeyID);
    made->AWSSecretAccessKey_ = std::move(secretAccessKey);
    return made;
}

std::optional<KQData> S3Content::_gzipCompressData(const KQData& data) { return KQGzipCompress(data); }

std::optional<KQData> S3Content::gzipContent() {
    if (gzip_ && !gzipContentCache_) gzipContentCache_ = _gzipCompressData(content_);
    return gzip_ ? gzipContentCache_ : std::nullopt;
}

namespace S3 {

std::string AWSCanonicalizedResourceWithBucketFileName(const std::string& bucket, const std::string& fileName) {
    return KQFormat("/%@/%@", bucket, fileName);
}

std::string AWSStringToSignWithHTTPVerbContentMD5ContentTypeDateCanonicalizedResource(
    const std::string& verb, const std::string&, const std::string& contentType, const std::string& date,
    const std::string& resource) {
    return KQFormat("%@\n\n%@\n%@\n%@", verb, contentType, date, resource);
}

std::string _formatHTTPDate(const KQDate& date) {
    auto formatter = KQDateFormatter::init();
    formatter->setDateFormat("E, d MMM yyyy HH:mm:ss zzz");
    formatter->setTimeZone(KQTimeZone::timeZoneWithName("GMT"));
    return formatter->stringFromDate(date).value_or("");
}

void s3_setS3HeadersWithContentAccessConfig(KQURLRequest& request, KQData& body, S3Content& content,
                                            const S3AccessConfig& config, const KQDate& date) {
    const auto compressed = content.gzipContent();
    body = compressed ? *compressed : content.content();
    // Raw bytes are never labelled as compressed.
    const std::string type = compressed ? content.mimeType() : std::string("text/plain");
    request.allHTTPHeaderFields.set("Content-Length", KQFormat("%lu", static_cast<unsigned long>(body.size())));
    request.allHTTPHeaderFields.set("Content-Type", type);
    request.HTTPMethod = "PUT";
    const std::string dateText = _formatHTTPDate(date);
    const std::string resource = AWSCanonicalizedResourceWithBucketFileName(content.bucket(), content.filename());
    const std::string toSign =
        AWSStringToSignWithHTTPVerbContentMD5ContentTypeDateCanonicalizedResource("PUT", "", type, dateText, resource);
    const KQData key(config.AWSSecretAccessKey().begin(), config.AWSSecretAccessKey().end());
    const auto digest = KQHMACSHA1(key, KQData(toSign.begin(), toSign.end()));
    const std::string signature = digest ? KQCrypto::base64Encode(*digest) : std::string();
    request.allHTTPHeaderFields.set("Authorization", KQFormat("AWS %@:%@", config.AWSAccessKeyID(), signature));
    request.allHTTPHeaderFields.set("Date", dateText);
}

}  // namespace S3
