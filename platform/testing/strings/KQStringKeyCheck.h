#pragma once

// Finds the text keys the code asks for and checks that the string tables
// hold them. It reads C++ sources as tokens: no compiler, so it follows only
// what can be seen in the text of the code.
//
// - A lookup is a call of KQBundle's localizedStringForKey (key, default,
//   table) or localizedStringWithFormat (key, table, arguments...), or of a
//   function or lambda that passes one of its own parameters to a lookup as
//   the key (found here, however deep). A wrapper declared in a header is
//   seen everywhere; one only in a source file is seen in that file.
// - The keys of a call: its literal key, each branch of a "?:", a local
//   variable's literal values, a constant's value, the literals of an array
//   it indexes (rows and columns too) and a field of the rows of a table of
//   structs it walks. A key built at run time is the owner's expected key.
// - The table: a literal, a constant, the caller's argument, or a
//   parameter's default; empty means "Localizable".
// - A format: the arguments the call passes (or the "KQFormat" or
//   "KQStringWithValidatedFormat" call that fills the text) must be read
//   exactly by the entry's conversions.
// - A prefix lookup (KVUIRandomStringForPrefixInBundle, and wrappers of it)
//   needs one numbered variant of its key in the table (KQIsNumberedVariantOfKey).
// - Row files (the settings kit's rows): their "label", "footerText" and
//   "validTitles" are keys of their table.
// - A file no owner holds that names a lookup is read too: a key of its own
//   there is a problem (a new program whose texts have no owner yet). So is a
//   key of its own that shared code (an owner without tables, or a library
//   whose bundle its code names) asks of the object's own bundle
//   ("bundle()->"): a base class's word looked up in whichever bundle its
//   subclass comes from (a shared group's row in each pane).

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program, bundle or library whose texts live in one folder's tables.
struct KQStringOwner {
    std::string name{};
    // Folders (from the source root) whose code asks for this owner's texts;
    // a file belongs to the owner with the longest matching folder (or file
    // path: a file whose texts live elsewhere than its folder's). Files
    // under "tests/" and "bench/" are not read.
    std::vector<std::string> sources{};
    // The folder holding "en.lang/<Table>.strings"; empty for texts that come
    // with data from outside (not checked).
    std::string tables{};
    // What code names this owner's bundle by (a function or a path
    // constant): a lookup on a bundle made from one of them is this owner's,
    // wherever its code lives.
    std::vector<std::string> bundles{};
    // Functions that look a key up and fill the text themselves, and the
    // position of their first format argument.
    struct FormatFunction {
        std::string function;
        size_t firstArgument;
    };
    std::vector<FormatFunction> formatFunctions{};
    // Row files (from `tables`) and the table their texts are looked up in.
    struct RowFile {
        std::string path;
        std::string table;
    };
    std::vector<RowFile> rowFiles{};
    // Keys built at run time, which no call shows whole.
    struct ExpectedKey {
        std::string table;
        std::string key;
        std::optional<size_t> arguments;  // a format: how many it takes
    };
    std::vector<ExpectedKey> expected{};
    // Keys (table, key) left out of the table on purpose: their callers pass
    // texts of their own that differ (one key, two pages), which a missing
    // key answers.
    std::vector<std::pair<std::string, std::string>> callersTexts{};
};

struct KQStringKeyUse {
    std::string owner;
    std::string table;  // one per line when the code picks one of several at run time
    std::string key;
    std::string where;                // "file:line", or the row file
    std::optional<size_t> arguments;  // passed to it as a format
    bool prefix = false;              // a prefix: the table needs one of its numbered variants
};

struct KQStringKeyReport {
    std::vector<KQStringKeyUse> uses;
    // "owner: ..." lines: a key or table missing, a format that does not
    // take the call's arguments, a lookup no owner holds.
    std::vector<std::string> problems;
    // The lookup functions found, "name (file): table".
    std::vector<std::string> lookups;
    // Calls whose key could not be followed (read from data, built at run
    // time), "file:line: expression".
    std::vector<std::string> unfollowed;
};

// Reads the sources and tables under `sourceRoot` and checks every owner.
KQStringKeyReport KQCheckStringKeys(const std::string& sourceRoot, const std::vector<KQStringOwner>& owners);
