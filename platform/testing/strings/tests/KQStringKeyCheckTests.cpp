/*
 * Runs KQCheckStringKeys over a small made-up source tree and checks both halves of its report:
 * the keys it finds and the problems it names. The fixture writes C++ texts, string tables and a
 * row file into a temporary folder before each test and describes them in `owners`; those sources
 * are read as text and not compiled. Expected problems quote "file:line" places, so adding or
 * moving a line in one of the source texts changes what the second test must expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/fs/KQPlistCodec.h"
#include "platform/testing/strings/KQStringKeyCheck.h"

namespace {

namespace fs = std::filesystem;

// A small source tree: an app with file-local and declared wrappers, and a
// library whose bundle the app's code asks directly.
class KQStringKeyCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Tests of one process use the same path one after another.
        root = fs::temp_directory_path() / ("kq-string-check-" + std::to_string(::getpid()));
        // Files left by an earlier run with the same id would be read as part of the tree and
        // could add uses or problems.
        fs::remove_all(root);
        write("app/Texts.h", R"(#pragma once
inline constexpr const char kAppTable[] = "Main";
std::string AppText(const std::string& key, const std::string& table = kAppTable);
)");
        write("app/Texts.cpp", R"(#include "app/Texts.h"
namespace {
std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, kAppTable); }
const char* const kKeys[] = {"ARRAY_ONE", "ARRAY_TWO"};
struct Row {
    const char* title;
    int count = 0;
    const char* detail;
};
const Row kRows[] = {{"ROW_TITLE", 1, "ROW_DETAIL"}, {"ROW_TITLE_2", 2, "ROW_DETAIL_2"}};
}  // namespace
std::string AppText(const std::string& key, const std::string& table) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}
void use(bool yes, int i) {
    text(yes ? "YES_KEY" : "NO_KEY");  // a comment with "NOT_A_KEY"
    text(kKeys[i]);
    for (const auto& row : kRows) text(row.detail);
    const char* key = nullptr;
    switch (i) {
        case 0: key = "SWITCH_KEY"; break;
    }
    text(key);
    KQFormat(text("FORMAT_TWO"), 1, 2);
    KQBundle::mainBundle()->localizedStringWithFormat("FORMAT_ONE", "Main", i);
    text("BUILT_" + std::to_string(i));
    AppText("DEFAULT_TABLE_KEY");
}
)");
        write("app/Other.cpp", R"(#include "app/Texts.h"
void other() {
    AppText("OTHER_KEY", "Other");
    text("NOT_A_WRAPPER_HERE");
    LibBundle()->localizedStringForKey("LIB_KEY", {}, "");
    KVUIRandomStringForPrefixInBundle("LIB_PICK", LibBundle());
    KVUIRandomStringForPrefixInBundle("LIB_ONLY_LONGER", LibBundle());
}
)");
        // A shared group in code without tables: its own word asked of its page's bundle is a
        // problem; keys its callers' data brings, a bundle's from outside and its own table's are not.
        write("kit/Group.cpp", R"(std::string dataText(const std::string& key, const std::string& table) { return bundle()->localizedStringForKey(key, {}, table); }
void group() {
    bundle()->localizedStringForKey("GROUP_WORD", {}, {});
    auto option = [&](const char* id) { return this->bundle()->localizedStringForKey(id, {}, {}); };
    option("GROUP_OTHER_WORD");
    LibBundle()->localizedStringForKey("LIB_KEY", {}, "");
    auto documentation = KQBundle::bundleWithPath(path);
    documentation->localizedStringForKey("DOCUMENT_NAME", {}, "documentation");
}
)");
        // A library's base class asks its page's bundle, not the library's: even a key its own table holds.
        write("lib/Base.cpp", R"(void base() { bundle()->localizedStringForKey("LIB_KEY", {}, ""); }
)");
        // A folder no owner holds yet: its lookups are named, its helper's calls too.
        write("newapp/Page.cpp", R"(namespace {
std::string words(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }
}  // namespace
void page() {
    words("NEW_TITLE");
}
)");
        // "NO_KEY", "ROW_LABEL" and "BUILT_1" are left out on purpose to be reported as missing.
        // "%2$@ of %1$@" reads both arguments of its call, in swapped order, and is no problem;
        // "%@ and %@" reads two where its call passes one.
        table("app/resources", "Main",
              KQDictionary{{"YES_KEY", "Yes"}, {"ARRAY_ONE", "One"}, {"ARRAY_TWO", "Two"}, {"ROW_DETAIL", "Detail"},
                           {"ROW_DETAIL_2", "Detail 2"}, {"SWITCH_KEY", "Switch"}, {"FORMAT_TWO", "%2$@ of %1$@"},
                           {"FORMAT_ONE", "%@ and %@"}, {"DEFAULT_TABLE_KEY", "Default"}});
        table("app/resources", "Other", KQDictionary{{"OTHER_KEY", "Other"}});
        // "LIB_PICK_2" is a numbered variant of "LIB_PICK". "LIB_ONLY_LONGER_HIDING" merely begins
        // with the other prefix, so that lookup must still be reported.
        table("lib/Lib.library", "Localizable",
              KQDictionary{{"LIB_KEY", "Library"}, {"LIB_PICK_2", "Picked"}, {"LIB_ONLY_LONGER_HIDING", "Not a variant"}});
        write("app/resources/Rows.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>items</key><array>
<dict><key>label</key><string>ROW_LABEL</string><key>validTitles</key><array><string>YES_KEY</string></array></dict>
</array></dict></plist>
)");
        // "newapp" has no owner here, which is what makes its lookup a problem. The empty `tables`
        // of "kit" marks it as shared code.
        owners = {
            {.name = "app",
             .sources = {"app"},
             .tables = "app/resources",
             .rowFiles = {{"Rows.plist", "Main"}},
             .expected = {{"Main", "BUILT_1", std::nullopt}}},
            {.name = "lib", .sources = {"lib"}, .tables = "lib/Lib.library", .bundles = {"LibBundle"}},
            {.name = "kit", .sources = {"kit"}, .tables = ""},
        };
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& contents) {
        // `relative` must not start with a slash: joining an absolute path to `root` would drop
        // `root` and write outside the temporary folder.
        fs::create_directories((root / relative).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the check reads it.
        std::ofstream(root / relative) << contents;
    }
    void table(const std::string& folder, const std::string& name, const KQDictionary& entries) {
        auto data = kq::detail::encodePlist(entries, false, nullptr);
        // The encoded bytes are copied by range, so a zero byte among them does not cut the file
        // short.
        write(folder + "/en.lang/" + name + ".strings", std::string(data->begin(), data->end()));
    }
    bool used(const std::string& owner, const std::string& table, const std::string& key, const KQStringKeyReport& r) {
        // The table is compared whole, so a use that lists several tables, one per line, does not
        // match any single one of them.
        return std::any_of(r.uses.begin(), r.uses.end(),
                           [&](const auto& u) { return u.owner == owner && u.table == table && u.key == key; });
    }

    fs::path root;
    std::vector<KQStringOwner> owners;
};

TEST_F(KQStringKeyCheckTest, FollowsWrappersBranchesVariablesAndTablesOfKeys) {
    const KQStringKeyReport report = KQCheckStringKeys(root.string(), owners);
    // A use is recorded whether or not the table holds the key: "NO_KEY" and "ROW_LABEL" are
    // expected here and are also reported as missing by the other test.
    for (const char* key : {"YES_KEY", "NO_KEY", "ARRAY_ONE", "ARRAY_TWO", "ROW_DETAIL", "ROW_DETAIL_2", "SWITCH_KEY",
                            "FORMAT_TWO", "FORMAT_ONE", "DEFAULT_TABLE_KEY", "ROW_LABEL"})
        EXPECT_TRUE(used("app", "Main", key, report)) << key;
    EXPECT_TRUE(used("app", "Other", "OTHER_KEY", report));
    EXPECT_TRUE(used("lib", "Localizable", "LIB_KEY", report)) << "asked of the library's bundle from the app's code";
    EXPECT_TRUE(used("lib", "Localizable", "LIB_PICK", report)) << "a prefix picked among the library's variants";
    // The loop reads `row.detail`, the third value of each row, so the first value must not be
    // taken for a key.
    EXPECT_FALSE(used("app", "Main", "ROW_TITLE", report)) << "another field of the rows";
    for (const char* notAKey : {"NOT_A_KEY", "NOT_A_WRAPPER_HERE"})
        for (const auto& use : report.uses) EXPECT_NE(use.key, notAKey);
    // The expression is reported without the spaces that the source has around its "+".
    EXPECT_TRUE(std::any_of(report.unfollowed.begin(), report.unfollowed.end(),
                            [](const std::string& line) { return line.find("\"BUILT_\"+std::to_string(i)") != std::string::npos; }))
        << "a key built at run time is reported as unfollowed";
}

TEST_F(KQStringKeyCheckTest, NamesEachMissingKeyAndEachFormatThatDoesNotTakeItsArguments) {
    const KQStringKeyReport report = KQCheckStringKeys(root.string(), owners);
    std::vector<std::string> problems = report.problems;
    // Sorting makes the comparison independent of the order in which the check reports. A new
    // expected line must therefore be put at its sorted place in the list below.
    std::sort(problems.begin(), problems.end());
    const std::vector<std::string> expected{
        "app: the table \"Main\" lacks the key \"BUILT_1\" asked for at (a key built at run time)",
        "app: the table \"Main\" lacks the key \"NO_KEY\" asked for at app/Texts.cpp:16",
        "app: the table \"Main\" lacks the key \"ROW_LABEL\" asked for at app/resources/Rows.plist",
        "app: the text of \"FORMAT_ONE\" in the table \"Main\" (\"%@ and %@\") does not read the 1 argument(s) the call "
        "at app/Texts.cpp:25 passes",
        "kit: the lookup at kit/Group.cpp:3 asks for its own key \"GROUP_WORD\" in the table of the bundle its page comes from; a "
        "shared group reads a table of its own",
        "kit: the lookup at kit/Group.cpp:5 asks for its own key \"GROUP_OTHER_WORD\" in the table of the bundle its page comes "
        "from; a shared group reads a table of its own",
        "lib: the lookup at lib/Base.cpp:1 asks for its own key \"LIB_KEY\" in the table of the bundle its page comes from; a shared "
        "group reads a table of its own",
        "lib: the table \"Localizable\" lacks a numbered variant of the key \"LIB_ONLY_LONGER\" asked for at app/Other.cpp:7",
        "newapp/Page.cpp:5: a text lookup in code no string-table owner holds",
    };
    // Comparing the whole list also fails on a problem too many, such as one for the
    // "DOCUMENT_NAME" lookup.
    EXPECT_EQ(problems, expected);

    // A key left to its callers' own texts is no missing key.
    owners[0].callersTexts = {{"Main", "NO_KEY"}};
    const KQStringKeyReport own = KQCheckStringKeys(root.string(), owners);
    for (const auto& problem : own.problems) EXPECT_EQ(problem.find("NO_KEY"), std::string::npos) << problem;
    // Exactly one of the nine problems may go, so an exception that silenced other keys too would
    // fail here.
    EXPECT_EQ(own.problems.size(), expected.size() - 1);
}

}  // namespace
