#include "platform/testing/KQTestCertificates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQTrust.h"
#include "platform/security/OPVConnection.h"

namespace {

std::string gFolder;

KQData readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return KQData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const KQData& data, mode_t mode) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data.data()),
                                                                   std::streamsize(data.size()));
    ::chmod(path.c_str(), mode);
}

bool run(const std::string& command) {
    // Fixed commands over our own private folder; quiet unless it fails.
    return std::system((command + " >>'" + gFolder + "/openssl.log' 2>&1").c_str()) == 0;
}

std::string configText() {
    return "[ ca ]\ndefault_ca = test\n"
           "[ test ]\ndir = " + gFolder + "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\nserial = $dir/serial\n"
           "default_md = sha256\npolicy = anything\nunique_subject = no\ncopy_extensions = none\n"
           "[ anything ]\ncommonName = supplied\n"
           "[ root ]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
           "subjectKeyIdentifier = hash\n"
           "[ ev ]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature,keyEncipherment\n"
           "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:" + std::string(KQTestCertificates::kServerHost) + "\n"
           "certificatePolicies = " + KQTestCertificates::kEVPolicyOID + "\n"
           "[ plain ]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature,keyEncipherment\n"
           "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:" + std::string(KQTestCertificates::kServerHost) + "\n"
           "[ device ]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n";
}

// The certificates do not depend on the clock or the machine, so they are
// made once per build tree and kept beside the test binaries; bump the
// version when the recipe changes.
constexpr const char* kCacheName = "kq-test-certificates-v1";

std::string binaryFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::temp_directory_path().string() : exe.parent_path().string();
}

bool generateInto(const std::string& folder) {
    gFolder = folder;
    const std::string d = "'" + gFolder + "/";
    const std::string config = configText();
    writeAll(gFolder + "/ca.cnf", KQData(config.begin(), config.end()), 0600);
    writeAll(gFolder + "/index.txt", {}, 0600);
    writeAll(gFolder + "/serial", KQData{'1', '0', '0', '0', '\n'}, 0600);
    const std::string ca = "openssl ca -batch -notext -config " + d + "ca.cnf' -startdate 20200101000000Z -enddate 20400101000000Z ";
    auto request = [&](const std::string& name, const std::string& subject) {
        return run("openssl req -new -newkey rsa:1024 -nodes -keyout " + d + name + ".key' -out " + d + name +
                   ".csr' -subj '/CN=" + subject + "'");
    };
    bool ok = request("root", "Test Root CA") &&
              run(ca + "-selfsign -keyfile " + d + "root.key' -in " + d + "root.csr' -out " + d + "root.pem' -extensions root") &&
              request("leaf", KQTestCertificates::kServerHost) &&
              run(ca + "-cert " + d + "root.pem' -keyfile " + d + "root.key' -in " + d + "leaf.csr' -out " + d + "ev.pem' -extensions ev") &&
              run(ca + "-cert " + d + "root.pem' -keyfile " + d + "root.key' -in " + d + "leaf.csr' -out " + d + "plain.pem' -extensions plain") &&
              request("device", "Test Phone") &&
              run(ca + "-cert " + d + "root.pem' -keyfile " + d + "root.key' -in " + d + "device.csr' -out " + d + "device.pem' -extensions device") &&
              run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + d + "ec.key'");
    for (const char* name : {"root", "ev", "plain"})
        ok = ok && run(std::string("openssl x509 -in ") + d + name + ".pem' -outform DER -out " + d + name + ".der'");
    return ok;
}

bool load(const std::string& folder, KQTestCertificates& out) {
    out.caPEM = readAll(folder + "/root.pem");
    out.evLeafPEM = readAll(folder + "/ev.pem");
    out.plainLeafPEM = readAll(folder + "/plain.pem");
    out.identityCertificatePEM = readAll(folder + "/device.pem");
    out.identityKeyPEM = readAll(folder + "/device.key");
    out.ecKeyPEM = readAll(folder + "/ec.key");
    out.caDER = readAll(folder + "/root.der");
    out.evLeafDER = readAll(folder + "/ev.der");
    out.plainLeafDER = readAll(folder + "/plain.der");
    return !out.caDER.empty() && !out.evLeafDER.empty() && !out.plainLeafDER.empty() && !out.identityKeyPEM.empty() &&
           !out.ecKeyPEM.empty();
}

bool generate(KQTestCertificates& out) {
    const std::string cache = binaryFolder() + "/" + kCacheName;
    gFolder = cache;
    if (load(cache, out)) return true;
    // Made aside and renamed into place, so parallel test processes never
    // read a half-made set: the first rename wins, the others use its set.
    std::string pattern = cache + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    if (!generateInto(pattern)) return false;  // left in place: its openssl.log says why
    if (::rename(pattern.c_str(), cache.c_str()) != 0) std::filesystem::remove_all(pattern);
    gFolder = cache;
    return load(cache, out);
}

}  // namespace

const KQTestCertificates& KQTestCertificates::shared() {
    static std::once_flag once;
    static KQTestCertificates certificates;
    static bool generated = false;
    std::call_once(once, [] { generated = generate(certificates); });
    if (!generated) ADD_FAILURE() << "openssl could not make the test certificates; see " << gFolder << "/openssl.log";
    return certificates;
}

void KQTestCertificates::installTrustConfiguration() const {
    writeAll(KQRoot::resolve(std::string(KQTrustAnchorsFolder) + "/test-root.pem"), caPEM, 0644);
    KQPlist::write(KQArray{kEVPolicyOID}, KQRoot::resolve(KQTrustEVPoliciesPath), KQPlistFormat::XML);
}

void KQTestCertificates::installDeviceIdentity(const KQData& certificatePEM, const KQData& keyPEM) {
    if (!certificatePEM.empty()) writeAll(KQRoot::resolve(kOPVDeviceIdentityCertificatePath), certificatePEM, 0644);
    if (!keyPEM.empty()) writeAll(KQRoot::resolve(kOPVDeviceIdentityKeyPath), keyPEM, 0600);
}
