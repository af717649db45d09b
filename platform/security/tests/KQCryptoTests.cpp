#include <gtest/gtest.h>

#include "platform/security/KQCrypto.h"

namespace {

TEST(KQCryptoTests, SHA256MatchesTheStandardVectors) {
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks: the padding crosses a block boundary.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& c : cases) {
        KQData digest = KQCrypto::sha256(c.input);
        EXPECT_EQ(digest.size(), KQCrypto::kSHA256DigestLength);
        EXPECT_EQ(KQDataHexString(digest), c.hex) << c.input.substr(0, 10);
        EXPECT_EQ(KQCrypto::sha256(KQDataWithString(c.input)), digest);
    }
    EXPECT_EQ(KQCrypto::digestLength(KQDigestAlgorithm::SHA256), 32u);
}

TEST(KQCryptoTests, MD5LowerHexMatchesTheStandardVectors) {
    EXPECT_EQ(KQCrypto::md5LowerHex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(KQCrypto::md5LowerHex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(KQCrypto::digestLength(KQDigestAlgorithm::MD5), 16u);
}

TEST(KQCryptoTests, SHA1MatchesTheStandardVector) {
    std::string abc = "abc";
    KQData digest = KQCrypto::digest(KQDigestAlgorithm::SHA1, reinterpret_cast<const uint8_t*>(abc.data()), abc.size());
    static const uint8_t expected[] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                       0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(digest, KQData(std::begin(expected), std::end(expected)));
    EXPECT_EQ(KQCrypto::digestLength(KQDigestAlgorithm::SHA1), 20u);
}

}  // namespace
