/*
 * Exercises loading bundles with native code: finding classes, principal objects and symbols in
 * them, running methods by name, and reporting failures. Tests use either the prebuilt bundles A
 * and B or folders that makeBundle puts under a temporary root. A load goes from path to manifest
 * to library, and the failure cases stop it at different points on that way. The fixture's log
 * capture lets the tests count error lines beside the returned errors.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/log/KQLogTesting.h"

namespace {

class KQBundleLoadingTest : public KQTempRootFixture {
protected:
    // A failed load is recorded with the error's text but does not end the test, since EXPECT_TRUE
    // is not fatal. The caller then gets a null pointer and has to check it where it wants to
    // stop.
    static std::shared_ptr<KQBundle> fixture(const char* path) {
        KQErrorRef error;
        auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindPane, &error);
        EXPECT_TRUE(bundle) << (error ? error->description() : "");
        return bundle;
    }

    // A bundle folder under the root with the given manifest and, when
    // `library` is set, a copy of that shared object as "lib.so".
    std::string makeBundle(const std::string& name, const KQDictionary& info, const char* library = nullptr) {
        std::string dir = under(name);
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(KQFileManager::defaultManager()->writeData(*kq::detail::encodePlist(info, false, nullptr),
                                                               dir + "/Bundle.plist"));
        // copy_file throws when the destination exists, so a bundle name can be used with a
        // library only once per test.
        if (library) std::filesystem::copy_file(library, dir + "/lib.so");
        return dir;
    }

    KQLogCapture log;
};

TEST_F(KQBundleLoadingTest, PrincipalIsMadeByNameAndAClusterAnswersItsMember) {
    auto bundle = fixture(KQ_TEST_BUNDLE_A);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_EQ(bundle->bundleIdentifier(), "com.kq.test.fixtureA");

    auto principal = bundle->makePrincipalObject();
    ASSERT_TRUE(principal);
    EXPECT_EQ(principal->description(), "principal of A");
    // The class leads back to the bundle it came from, and to the same object rather than an equal
    // one.
    EXPECT_EQ(KQBundle::bundleForClass(principal->objectClass()), bundle);

    const KQClass* cluster = bundle->classNamed("ZEBFixtureCluster");
    ASSERT_TRUE(cluster);
    // Creating from the cluster class gives an object of a member class. The caller asks for
    // ZEBFixtureCluster and gets a ZEBFixtureClusterMember, which still counts as a kind of the
    // cluster.
    auto member = cluster->create();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->className(), "ZEBFixtureClusterMember");
    EXPECT_TRUE(member->isKindOfClass(cluster));

    // A second load is the same bundle; the platform's classes stay the platform's.
    EXPECT_EQ(KQBundle::bundleWithPath(KQ_TEST_BUNDLE_A), bundle);
    EXPECT_EQ(KQBundle::bundleWithIdentifier("com.kq.test.fixtureA"), bundle);
    // A null owner marks a class of the platform itself. Looking such a class up through a bundle
    // must give the platform's own class object, not a second one.
    EXPECT_EQ(KQObject::kqClass()->owner(), nullptr);
    EXPECT_EQ(bundle->classNamed("KQObject"), KQObject::kqClass());
    EXPECT_TRUE(log.linesAtLevel(KQLogLevel::Error).empty());
}

TEST_F(KQBundleLoadingTest, TwoBundlesCarryingOneHelperEachResolveTheirOwn) {
    auto a = fixture(KQ_TEST_BUNDLE_A);
    auto b = fixture(KQ_TEST_BUNDLE_B);
    ASSERT_TRUE(a && b);
    const KQClass* helperA = a->classNamed("ZEBFixtureHelper");
    const KQClass* helperB = b->classNamed("ZEBFixtureHelper");
    ASSERT_TRUE(helperA && helperB);
    // Both libraries define a class of this name. The two must stay separate objects, or one
    // bundle would create the other's helper.
    EXPECT_NE(helperA, helperB);
    EXPECT_EQ(helperA->create()->description(), "helper of A");
    EXPECT_EQ(helperB->create()->description(), "helper of B");
    EXPECT_EQ(KQBundle::bundleForClass(helperB), b);
    // B is asked before A although A was loaded first, so an answer that simply followed the
    // latest load would show up here.
    EXPECT_EQ(b->makePrincipalObject()->description(), "principal of B");
    EXPECT_EQ(a->makePrincipalObject()->description(), "principal of A");

    using Entry = const char* (*)();
    // The symbol comes back untyped, so the cast has to match the signature the library gave the
    // function; nothing checks it at run time.
    auto entry = reinterpret_cast<Entry>(b->symbolNamed("ZEBFixtureEntry"));
    ASSERT_TRUE(entry);
    EXPECT_STREQ(entry(), "B");
}

TEST_F(KQBundleLoadingTest, SelectorsRunByNameAndUnknownOnesAreReported) {
    auto principal = fixture(KQ_TEST_BUNDLE_A)->makePrincipalObject();
    ASSERT_TRUE(principal);
    EXPECT_TRUE(KQSelectors::respondsToSelector(principal.get(), "greet:"));
    // The colon is part of the selector's name, so "greet" and "greet:" are different selectors.
    EXPECT_FALSE(KQSelectors::respondsToSelector(principal.get(), "greet"));
    EXPECT_EQ(KQSelectors::perform(principal, "greet:", KQArray{"Ana"}), KQValue("hello Ana"));

    // An unknown selector gives nil and one log line instead of ending the process. A null target
    // gives nil as well.
    EXPECT_TRUE(KQSelectors::perform(principal, "missing:", KQArray{1}).isNil());
    EXPECT_TRUE(KQSelectors::perform(nullptr, "greet:").isNil());
    EXPECT_EQ(log.count("-[ZEBFixturePrincipal missing:]: unrecognized selector"), 1u);
}

TEST_F(KQBundleLoadingTest, EachFailureIsAnErrorWithOneLogLine) {
    // The path is joined from adjacent literals, so KQ_TEST_BUNDLE_A has to be a macro for a
    // string literal.
    const std::string library = KQ_TEST_BUNDLE_A "/libZEBFixtureA.so";
    struct Case {
        const char* name;
        std::string path;
        std::string kind;
        int64_t code;
        const char* detailKey;
    };
    // The principal class does not exist on purpose. Loading does not look it up, so this manifest
    // still loads at the end of the test and fails only when the principal is made.
    KQDictionary good{{KQBundleExecutableKey, "lib.so"}, {KQBundleKindKey, "pane"}, {KQPrincipalClassKey, "NoSuchClass"}};
    KQDictionary climbing = good;
    // The library is copied into the bundle, yet the load must fail: an executable name that
    // climbs out of the folder makes the manifest bad before the loader is tried.
    climbing.set(KQBundleExecutableKey, "../lib.so");
    KQDictionary missing = good;
    missing.set(KQBundleExecutableKey, "libAbsent.so");
    // The makeBundle calls run while this list is built, so the folders are in place before the
    // loop starts.
    std::vector<Case> cases{
        {"no bundle", under("Absent.bundle"), "", KQBundleErrorNoBundle, KQFilePathErrorKey},
        {"bad manifest", makeBundle("Climbing.bundle", climbing, library.c_str()), "", KQBundleErrorBadManifest,
         KQFilePathErrorKey},
        {"no manifest", makeBundle("Empty.bundle", {}), "", KQBundleErrorBadManifest, KQFilePathErrorKey},
        {"loader error", makeBundle("Missing.bundle", missing), "", KQBundleErrorLoader, KQBundleLoaderTextErrorKey},
        {"wrong kind", makeBundle("Kind.bundle", good, library.c_str()), "accounts", KQBundleErrorWrongKind,
         KQBundleKindErrorKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count of one below covers this load alone.
        log.clear();
        KQErrorRef error;
        EXPECT_FALSE(KQBundle::loadedBundleAtPath(c.path, c.kind, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), KQBundleErrorDomain);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_FALSE(error->userInfo().get(c.detailKey).isNil());
        EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).size(), 1u);
    }

    // Loads, but names a principal and a symbol it does not have.
    auto bundle = KQBundle::loadedBundleAtPath(under("Kind.bundle"), "pane");
    ASSERT_TRUE(bundle);
    log.clear();
    KQErrorRef error;
    // The bundle is loaded, but NoSuchClass is not in it. This failure and the missing symbol
    // below log one line each, which gives the two lines counted at the end.
    EXPECT_FALSE(bundle->makePrincipalObject(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQBundleErrorUnknownClass);
    EXPECT_EQ(error->userInfo().get(KQBundleClassErrorKey), KQValue("NoSuchClass"));
    EXPECT_FALSE(bundle->symbolNamed("ZEBFixtureHidden", &error));
    EXPECT_EQ(error->code(), KQBundleErrorMissingSymbol);
    EXPECT_EQ(error->userInfo().get(KQBundleSymbolErrorKey), KQValue("ZEBFixtureHidden"));
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).size(), 2u);
}

TEST_F(KQBundleLoadingTest, NamesFromOutsideAreJoinedConfined) {
    std::filesystem::create_directories(under("Panes"));
    // This name has no slash or dots, yet the link leads out of Panes. Checking the text of the
    // name alone would let it through, so the resolved place must count too.
    std::filesystem::create_directory_symlink(std::filesystem::path(KQ_TEST_BUNDLE_A).parent_path(),
                                              under("Panes/Escape.bundle"));
    // A parent step, a nested path, a link that leaves the folder and an empty name all end in the
    // same error code as a bundle that is not there.
    for (const char* name : {"../Panes", "a/b.bundle", "Escape.bundle", ""}) {
        SCOPED_TRACE(name);
        KQErrorRef error;
        EXPECT_FALSE(KQBundle::loadedBundleInFolder(under("Panes"), name, "", &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), KQBundleErrorNoBundle);
    }
}

TEST_F(KQBundleLoadingTest, StringsImagesAndModelKeys) {
    auto bundle = fixture(KQ_TEST_BUNDLE_A);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->localizedStringForKey("TITLE", "", {}), "Fixture title");
    EXPECT_EQ(bundle->localizedStringForKey("ABSENT", "Fallback", {}), "Fallback");
    // Without a fallback value the key itself comes back, so a missing text stays visible.
    EXPECT_EQ(bundle->localizedStringForKey("ABSENT", std::nullopt, "Settings"), "ABSENT");
    // The model's suffix is added to the key, turning TITLE into TITLE_PHONE, and the result is
    // looked up like other keys.
    std::string modelKey = KQBundle::modelSpecificLocalizedStringKeyForKey("TITLE");
    EXPECT_EQ(modelKey, "TITLE_PHONE");
    EXPECT_EQ(bundle->localizedStringForKey(modelKey, "", {}), "Fixture title on a phone");

    EXPECT_EQ(KQBundle::pathForImageNamed("badge", bundle), std::string(KQ_TEST_BUNDLE_A) + "/badge@2x.png");
    // A screen of another scale takes the scale the bundle ships.
    EXPECT_EQ(KQBundle::pathForImageNamed("badge", bundle, 3), std::string(KQ_TEST_BUNDLE_A) + "/badge@2x.png");
    EXPECT_FALSE(KQBundle::pathForImageNamed("absent", bundle, 3));
    // Names may not climb, start at the root or hold an empty part. "a/../../badge" goes down one
    // level and up two, so it ends beside the bundle, not in it.
    for (const char* climbing : {"../badge", "/badge", "Resources//badge", "a/../../badge"})
        EXPECT_FALSE(KQBundle::pathForImageNamed(climbing, bundle)) << climbing;
    EXPECT_EQ(bundle->resourcePath(), KQ_TEST_BUNDLE_A);
}

}  // namespace
