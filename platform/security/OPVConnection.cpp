#include "platform/security/OPVConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/fs/KQRoot.h"

#include <openssl/crypto.h>

namespace kq::detail {
namespace {

constexpr size_t kMaxIdentityFileSize = 64 * 1024;

// The file's bytes, never through a symbolic link; a key must also be
// private to its owner.
std::optional<KQData> readIdentityFile(const char* systemPath, bool ownerOnly) {
    const std::string path = KQRoot::resolve(systemPath);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<KQData> out;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) <= kMaxIdentityFileSize &&
        (!ownerOnly || ((info.st_mode & 077) == 0 && info.st_uid == ::geteuid()))) {
        KQData bytes(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        if (done == bytes.size()) out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

}  // namespace
}  // namespace kq::detail

std::shared_ptr<KQIdentity> OPVConnection::copyIdentity() {
    auto certificatePEM = kq::detail::readIdentityFile(kOPVDeviceIdentityCertificatePath, false);
    auto keyPEM = kq::detail::readIdentityFile(kOPVDeviceIdentityKeyPath, true);
    if (!certificatePEM && !keyPEM) return nullptr;
    std::shared_ptr<KQCertificate> certificate;
    if (certificatePEM) {
        auto certificates = KQCertificate::certificatesFromPEM(*certificatePEM);
        if (!certificates.empty()) certificate = certificates.front();
    }
    auto key = keyPEM ? KQPrivateKey::createWithPEM(*keyPEM) : nullptr;
    // The PEM text of the key is not kept past this call.
    if (keyPEM) OPENSSL_cleanse(keyPEM->data(), keyPEM->size());
    return KQIdentity::create(std::move(certificate), std::move(key));
}
