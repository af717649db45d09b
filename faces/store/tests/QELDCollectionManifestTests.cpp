/*
 * Checks store keys and the manifest that keeps face UUIDs in order with their styles, both in
 * memory and through property list files. A manifest is built by calls or loaded from a file the
 * test has just written, then judged by its order, its styles and the bool each change returns.
 * Malformed files are also judged by the log, where each one must leave exactly one error line.
 */
#include <gtest/gtest.h>

#include "faces/store/QELDCollectionManifest.h"
#include "faces/store/QELDCollectionStoreKey.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ManifestTest : public KQTestEnvironment {
protected:
    std::string file() { return pathUnderRoot("/manifest.plist"); }
    // Each matching line adds 1 through the bool, giving a running total for the whole test.
    // Callers therefore compare it with a growing count and not with 1.
    size_t manifestErrors() {
        size_t n = 0;
        for (const auto& line : log().linesAtLevel(KQLogLevel::Error)) {
            n += line.fullText.find("Unable to read manifest at path") != std::string::npos;
        }
        return n;
    }
};

// Holds the same data as its base, so a failed comparison can come only from the class. The test
// asks in both directions, because a check made by one side alone could be asymmetric.
class SubclassKey : public QELDCollectionStoreKey {
    KQ_CLASS(SubclassKey, QELDCollectionStoreKey)
public:
    SubclassKey(std::string identifier, std::optional<KQUUID> uuid) : QELDCollectionStoreKey(std::move(identifier), uuid) {}
};

TEST_F(ManifestTest, KeysCompareByExactClassAndDescribeThemselves) {
    auto a = QELDCollectionStoreKey::keyWithCollectionIdentifierDeviceUUID("LibraryFaces", std::nullopt);
    auto b = QELDCollectionStoreKey::keyWithCollectionIdentifierDeviceUUID("LibraryFaces", std::nullopt);
    auto device = QELDCollectionStoreKey::keyWithCollectionIdentifierDeviceUUID("LibraryFaces", uuidN(1));
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->description(), "LibraryFaces:global");
    EXPECT_EQ(device->plistRepresentation(), "LibraryFaces:" + uuidN(1).UUIDString());
    EXPECT_FALSE(a->isEqual(*device));
    // The key's hash is the plain sum of the identifier's hash and the UUID's hash.
    EXPECT_EQ(device->hash(), KQValue("LibraryFaces").hash() + uuidN(1).hash());
    SubclassKey sub("LibraryFaces", std::nullopt);
    EXPECT_FALSE(a->isEqual(sub));
    EXPECT_FALSE(sub.isEqual(*a));
    EXPECT_EQ(a->copy().get(), a.get());
}

TEST_F(ManifestTest, AddRemoveAndReorder) {
    auto m = QELDCollectionManifest::init();
    EXPECT_TRUE(m->addUUIDWithFaceStyle(uuidN(1), 3));
    // A second add is refused and leaves the first style, 3, in place.
    EXPECT_FALSE(m->addUUIDWithFaceStyle(uuidN(1), 4));
    EXPECT_EQ(m->faceStyleForUUID(uuidN(1)), 3);
    EXPECT_TRUE(m->addUUIDWithFaceStyle(uuidN(2), 0));
    EXPECT_TRUE(m->addUUIDWithFaceStyle(uuidN(3), 1));
    EXPECT_FALSE(m->updateOrderWithUUIDs({uuidN(1), uuidN(2), uuidN(3)}));
    // A partial list moves its UUIDs to the front and the rest follow in their former order: 1, 2,
    // 3 with {3} becomes 3, 1, 2.
    EXPECT_TRUE(m->updateOrderWithUUIDs({uuidN(3)}));
    EXPECT_EQ(m->orderedUUIDs(), (std::vector<KQUUID>{uuidN(3), uuidN(1), uuidN(2)}));
    EXPECT_TRUE(m->updateOrderWithUUIDs({uuidN(9), uuidN(3)}));  // unheld UUID goes in without a style
    EXPECT_EQ(m->faceStyleForUUID(uuidN(9)), -1);
    // The result is false although the UUID does leave the order: 9, 3, 1, 2 becomes 3, 1, 2. A
    // false return therefore does not mean that the manifest is unchanged.
    EXPECT_FALSE(m->removeUUID(uuidN(9)));
    EXPECT_EQ(m->orderedUUIDs(), (std::vector<KQUUID>{uuidN(3), uuidN(1), uuidN(2)}));
    EXPECT_TRUE(m->removeUUID(uuidN(1)));
    EXPECT_FALSE(m->_containsUUID(uuidN(1)));
    EXPECT_TRUE(m->_containsUUID(uuidN(3)));
    // Style 1 is printed by name, while 0 has none and is printed as unknown with its number.
    EXPECT_EQ(m->description(), "CollectionManifest[(" + uuidN(3).UUIDString() + ":Simple), (" +
                                    uuidN(2).UUIDString() + ":unknown(0))]");
}

TEST_F(ManifestTest, WriteAndReadBackKeepOrderDuplicatesAndMissingStyles) {
    // UUID 1 appears twice with different styles and UUID 2 has no style. Both positions of UUID 1
    // survive loading, but the style is kept per UUID, so the later 5 replaces 2.
    KQArray entries{KQDictionary{{"uuid", uuidN(1).UUIDString()}, {"style", 2}},
                    KQDictionary{{"uuid", uuidN(2).UUIDString()}},
                    KQDictionary{{"uuid", uuidN(1).UUIDString()}, {"style", 5}}};
    ASSERT_TRUE(KQPlist::write(entries, file(), KQPlistFormat::Binary));
    auto m = QELDCollectionManifest::initWithContentsOfFile(file());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->orderedUUIDs(), (std::vector<KQUUID>{uuidN(1), uuidN(2), uuidN(1)}));
    EXPECT_EQ(m->faceStyleForUUID(uuidN(1)), 5);
    EXPECT_EQ(m->faceStyleForUUID(uuidN(2)), -1);
    // UUID 2 is already in the order but lacks a style, so the add succeeds by filling in the
    // style and the order stays three long.
    EXPECT_TRUE(m->addUUIDWithFaceStyle(uuidN(2), 7));
    EXPECT_EQ(m->orderedUUIDs().size(), 3u);
    ASSERT_TRUE(m->writeToFileAtomically(file(), true));
    KQPlistFormat format;
    KQValue written = KQPlist::read(file(), nullptr, &format);
    EXPECT_EQ(format, KQPlistFormat::XML);
    // Both entries of UUID 1 now carry 5, since the style 2 of the first was lost on loading. The
    // format has also gone from binary to XML.
    EXPECT_TRUE(written.isEqual(KQArray{KQDictionary{{"uuid", uuidN(1).UUIDString()}, {"style", 5}},
                                        KQDictionary{{"uuid", uuidN(2).UUIDString()}, {"style", 7}},
                                        KQDictionary{{"uuid", uuidN(1).UUIDString()}, {"style", 5}}}));
    EXPECT_EQ(manifestErrors(), 0u);
}

TEST_F(ManifestTest, MalformedFilesGiveNoManifestAndOneLine) {
    struct Case {
        KQValue content;
        const char* reason;
    } cases[] = {
        {KQArray{KQDictionary{{"uuid", uuidN(1).UUIDString()}}, KQDictionary{{"uuid", 5}}},
         "expected a string for key 'uuid' (instead found KQNumber)"},
        {KQArray{KQDictionary{{"uuid", "not-a-uuid"}}}, "could not generate UUID from string: not-a-uuid"},
        {KQArray{KQDictionary{{"uuid", uuidN(1).UUIDString()}, {"style", "1"}}},
         "expected a number for key 'style' (instead found KQString)"},
        {KQArray{KQDictionary{{"uuid", uuidN(1).UUIDString()}}, "stray"}, "unexpected element"},
    };
    // One entry read on its own: its UUID and style, or the exception a malformed one raises.
    KQUUID uuid;
    std::optional<int64_t> style;
    QELDCollectionManifest::_getUUIDBoxedStyleFromEntry(&uuid, &style, KQDictionary{{"uuid", uuidN(4).UUIDString()}, {"style", 6}});
    EXPECT_EQ(uuid, uuidN(4));
    EXPECT_EQ(style, 6);
    for (const auto& c : cases) {
        // In each case the bad element stands last, so that is the one to read on its own; the
        // entry before it may be well formed.
        KQValue entry = c.content.arrayValue().lastObject();
        if (!entry.isDictionary()) continue;  // a stray element is the file's fault, not an entry's
        EXPECT_THROW(QELDCollectionManifest::_getUUIDBoxedStyleFromEntry(&uuid, &style, entry.dictionaryValue()),
                     KQException)
            << c.reason;
    }
    size_t expected = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(KQPlist::write(c.content, file(), KQPlistFormat::XML));
        EXPECT_FALSE(QELDCollectionManifest::initWithContentsOfFile(file())) << c.reason;
        // Raising the expected total by one per file catches a silent failure as well as a double
        // report.
        EXPECT_EQ(manifestErrors(), ++expected);
        EXPECT_TRUE(log().contains(c.reason)) << c.reason;
    }
    // Not an array, or missing: empty and silent.
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"uuid", "x"}}, file(), KQPlistFormat::XML));
    auto notArray = QELDCollectionManifest::initWithContentsOfFile(file());
    ASSERT_TRUE(notArray);
    EXPECT_TRUE(notArray->orderedUUIDs().empty());
    auto missing = QELDCollectionManifest::initWithContentsOfFile(pathUnderRoot("/nothing.plist"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->orderedUUIDs().empty());
    // The total has not moved, so neither a dictionary at the top level nor an absent file counts
    // as an error.
    EXPECT_EQ(manifestErrors(), expected);
}

}  // namespace
