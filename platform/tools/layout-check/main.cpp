// layout-check: the layout check of pictures (platform/ui/UXLayoutCheck.h),
// read from the view tree written beside each picture.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/KQCommandLine.h"
#include "platform/plist/KQPlist.h"
#include "platform/ui/UXLayoutCheck.h"

namespace {

// Collects warning rules, string table entries and tree paths from the command line, then checks
// the trees one after another. main turns the table entries into one key set through
// UXLayoutCheckKeysOfTables and hands it to UXCheckLayoutOfTree with the text of each tree.
// pictureOf supplies the name printed before a finding. The exit status is gathered across the
// trees, so an unreadable one does not keep the later ones from being checked.
const char* kUsage =
    "usage: layout-check [--warn <rule>[,<rule>...]] [--tables <source tree>] <picture tree>...\n"
    "  checks each view tree a picture wrote beside it (<picture>.tree.txt) as a person looks at the\n"
    "  screen: no content under a navigation bar, toolbar or tab bar unless scrolled there; every\n"
    "  label with text sized, its text fitting its frame or ending in an ellipsis; no two labels\n"
    "  overlapping; every view inside the window, none laid out of sight; every label, button\n"
    "  title and image leaving ink in the picture; no empty image view, button, cell or header; the\n"
    "  page shown not hidden under another full-screen view; with --tables, no text shown that is a\n"
    "  key of a string table the tree ships (each en.lang/<table>.strings under it, tests, fixtures\n"
    "  and build folders aside) in place of its text. Prints one line per finding,\n"
    "  \"<picture>: line <n>: <view>: rule <r> (<rule>): <detail>\", and exits 1 when there is one,\n"
    "  3 when a tree cannot be read, 0 when every picture passes. --warn: findings of those rules\n"
    "  are printed as \"warning: ...\" and do not fail the check.";

// The picture a tree belongs to: "x.tree.txt" is the tree of "x.png".
std::string pictureOf(const std::string& tree)
{
    const std::string suffix = ".tree.txt";
    // A path that lacks the suffix, or is nothing but the suffix, comes back unchanged.
    // "shots/home.tree.txt" gives "shots/home.png", while "home.txt" stays "home.txt".
    if (tree.size() > suffix.size() && tree.compare(tree.size() - suffix.size(), suffix.size(), suffix) == 0)
        return tree.substr(0, tree.size() - suffix.size()) + ".png";
    return tree;
}

// Every entry (key, English text) of the string tables a source tree ships; a plural entry's text is its format.
bool readTables(const std::string& tree, std::vector<std::pair<std::string, std::string>>& entries)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(tree, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) return false;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            // Keeps the walk from descending into this folder. "build" and "." are matched as
            // prefixes, so "build-x" and ".cache" are left out too. The name of the root itself is
            // not tested, because the iterator yields what lies under it.
            if (name == "tests" || name == "fixtures" || name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0) it.disable_recursion_pending();
            continue;
        }
        // The table must lie directly in en.lang: "App/en.lang/Main.strings" is read,
        // "App/fr.lang/Main.strings" is not.
        if (it->path().extension() != ".strings" || it->path().parent_path().filename() != "en.lang") continue;
        const KQValue table = KQPlist::read(it->path().string());
        // One table that is no dictionary fails the whole reading, and main exits 3 rather than
        // check against a partial key set.
        if (!table.isDictionary()) {
            std::fprintf(stderr, "layout-check: cannot read the string table %s\n", it->path().c_str());
            return false;
        }
        for (const auto& [key, value] : table.dictionaryValue()) {
            const KQValue text = value.isDictionary() ? value.dictionaryValue().get("KQStringLocalizedFormatKey") : value;
            // An entry whose text is no string keeps its key, paired with an empty text.
            entries.emplace_back(key.stringValue(), text.isString() ? text.stringValue() : std::string());
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    std::vector<std::string> trees;
    std::set<int> warned;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // As the last argument, --warn or --tables has no value, misses its branch and ends at the
        // dash test below, which prints the usage.
        if (arg == "--warn" && i + 1 < argc) {
            std::istringstream rules(argv[++i]);
            std::string rule;
            while (std::getline(rules, rule, ',')) {
                char* end = nullptr;
                const long number = std::strtol(rule.c_str(), &end, 10);
                // The number must fill the whole item: "2,5" adds 2 and 5, while "3x", "0" and the
                // empty item in "2,,5" end with the usage.
                if (rule.empty() || *end != '\0' || number < 1) return kq::usageStatus(kUsage, false);
                warned.insert(int(number));
            }
            continue;
        }
        if (arg == "--tables" && i + 1 < argc) {
            if (!readTables(argv[++i], entries)) {
                std::fprintf(stderr, "layout-check: cannot read the string tables under %s\n", argv[i]);
                return 3;
            }
            continue;
        }
        if (arg.empty() || arg[0] == '-') return kq::usageStatus(kUsage, false);
        trees.push_back(arg);
    }
    if (trees.empty()) return kq::usageStatus(kUsage, false);
    // Built after the last argument is read, so --tables also applies to trees named before it,
    // and repeated --tables options add up.
    const std::set<std::string> keys = UXLayoutCheckKeysOfTables(entries);
    int status = 0;
    for (const auto& path : trees) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "layout-check: cannot read %s\n", path.c_str());
            // This replaces a 1 left by an earlier tree, and the status test below keeps a later
            // finding from lowering it again.
            status = 3;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& finding : UXCheckLayoutOfTree(text.str(), keys)) {
            const bool warning = warned.count(finding.rule) > 0;
            std::printf("%s%s: %s\n", warning ? "warning: " : "", pictureOf(path).c_str(), UXLayoutFindingText(finding).c_str());
            // With --warn 4, a run whose findings are all of rule 4 prints them and still exits 0.
            if (status == 0 && !warning) status = 1;
        }
    }
    return status;
}
