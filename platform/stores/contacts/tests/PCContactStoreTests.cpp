/*
 * Tests the contact store and its vCard writer and reader against a database under the test root.
 * Most store tests seed records through PCContactStoreTesting and then read them through a store
 * opened afresh, comparing identifiers in order. One test makes the database file itself under its
 * earlier path, and one starts a second process that saves a contact while a store is open here.
 * The vCard tests need no stored records: they write a contact built in memory, check the line
 * lengths and read it back.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/KQException.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/contacts/PCVCardSerialization.h"
#include "platform/testing/KQTestEnvironment.h"

// Handed to posix_spawn below, so the seed tool runs with this process's environment; the tool
// finds its store through $KQ_ROOT.
extern char** environ;

namespace {

PCMutableContactRef person(const std::string& id, const std::string& given, const std::string& family,
                           int64_t legacy = 0) {
    auto c = PCMutableContact::initWithIdentifier(id);
    c->setGivenName(given);
    c->setFamilyName(family);
    c->setLegacyIdentifier(legacy);
    return c;
}

std::vector<std::string> allKeys() { return {PCContactAllKeys().begin(), PCContactAllKeys().end()}; }

class PCContactStoreTest : public KQTestEnvironment {
protected:
    // Opens a store of its own on each call, so the result comes from what was saved and not from
    // an object the test holds. A fetch that fails marks the test as failed, so an empty result
    // here means that nothing matched.
    std::vector<PCContactRef> fetch(std::optional<PCContactPredicate> predicate, bool unify = true,
                                    std::vector<std::string> keys = allKeys(),
                                    PCContactSortOrder order = PCContactSortOrder::None) {
        auto store = PCContactStore::init();
        EXPECT_NE(store, nullptr);
        auto request = PCContactFetchRequest::initWithKeysToFetch(std::move(keys));
        request->setPredicate(std::move(predicate));
        request->setUnifyResults(unify);
        request->setSortOrder(order);
        std::vector<PCContactRef> found;
        KQErrorRef error;
        EXPECT_TRUE(store->enumerateContactsWithFetchRequestError(
            request, &error, [&](const PCContactRef& c, bool*) { found.push_back(c); }));
        return found;
    }
    // Keeps the order of the contacts, so comparing with a list checks the sorting as well as the
    // content.
    static std::vector<std::string> ids(const std::vector<PCContactRef>& contacts) {
        std::vector<std::string> out;
        for (const auto& c : contacts) out.push_back(c->identifier());
        return out;
    }
};

// A root of an earlier layout kept the database under another name in another folder of the
// library: the store finds it by its file name, moves it once and goes on with what it holds.
TEST_F(PCContactStoreTest, AnEarlierLayoutsDatabaseMovesToTheStoresPathWithItsRecords) {
    const std::string older = root() + "/var/owner/Library/People/Contacts.sqlitedb";
    std::filesystem::create_directories(std::filesystem::path(older).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
    // The table has nothing to do with contacts. Finding its row at the new path later shows that
    // this very file was moved, where a freshly made database would lack it.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kept (value TEXT); INSERT INTO kept VALUES ('earlier');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // This fetch opens the store, which is what moves the file; the checks below depend on it
    // having run. The old database holds no contacts, so none are found.
    EXPECT_TRUE(fetch(std::nullopt).empty());
    EXPECT_FALSE(std::filesystem::exists(older));
    const std::string current = KQRoot::resolve(PCContactStorePath);
    ASSERT_EQ(sqlite3_open(current.c_str(), &db), SQLITE_OK);
    std::string value;
    sqlite3_exec(db, "SELECT value FROM kept", [](void* out, int, char** row, char**) {
        *static_cast<std::string*>(out) = row[0];
        return 0;
    }, &value, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(value, "earlier");
}

TEST_F(PCContactStoreTest, LinkedRecordsUnifyInStoreOrderAndCountApart) {
    PCContactStoreTesting::seedContacts({person("A", "Ann", "Zed"), person("B", "Bo", "Young", 7),
                                         person("C", "Cy", "Young")});
    // B is named as the record preferred for the image and C as the one preferred for the name, so
    // the unified contact L takes its given name "Cy" from C although B stands first.
    PCContactStoreTesting::linkContacts({"B", "C"}, "L", std::string("B"), std::string("C"));
    auto unified = fetch(std::nullopt);
    ASSERT_EQ(ids(unified), (std::vector<std::string>{"A", "L"}));
    EXPECT_FALSE(unified[0]->isUnified());
    ASSERT_EQ(ids(unified[1]->linkedContacts()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(unified[1]->givenName(), "Cy");  // the preferred-for-name record
    EXPECT_TRUE(unified[1]->linkedContacts()[0]->isPreferredForImage());
    EXPECT_TRUE(unified[1]->linkedContacts()[1]->isPreferredForName());
    EXPECT_EQ(ids(fetch(std::nullopt, false)), (std::vector<std::string>{"A", "B", "C"}));

    auto store = PCContactStore::init();
    // A and L make two unified contacts; without unification A, B and C count as three.
    EXPECT_EQ(store->unifiedContactCountWithError(nullptr), 2);
    auto raw = PCContactFetchRequest::initWithKeysToFetch({});
    raw->setUnifyResults(false);
    EXPECT_EQ(store->contactCountForFetchRequestError(raw, nullptr), 3);

    // Looked up by a raw record, with unification: the unified contact that holds it.
    EXPECT_EQ(ids(fetch(PCContactPredicate::predicateForContactsWithIdentifiers({"C"}))), (std::vector<std::string>{"L"}));
    // The legacy identifier 7 belongs to B alone, yet the unified fetch answers L, the contact
    // that holds B.
    EXPECT_EQ(ids(fetch(PCContactPredicate::predicateForContactsWithLegacyIdentifier(7))),
              (std::vector<std::string>{"L"}));
    EXPECT_EQ(ids(fetch(PCContactPredicate::predicateForContactsWithIdentifiers({"C"}), false)),
              (std::vector<std::string>{"C"}));
}

TEST_F(PCContactStoreTest, SuggestedRecordsShowOnlyThroughAStoreOpenedWithSuggestions) {
    auto suggested = person("S", "Sue", "Lee");
    suggested->setIsSuggested(true);
    PCContactStoreTesting::seedContacts({person("A", "Ann", "Zed"), suggested, person("B", "Bo", "Young")});
    auto raw = PCContactFetchRequest::initWithKeysToFetch({});
    raw->setUnifyResults(false);
    struct Case { uint64_t options; std::vector<std::string> seen; };
    // The second and third options, 5 and 7, differ only in the bit of value 2, and S is seen only
    // when that bit is set. S is seeded between the other two and has to appear in that place.
    const Case cases[] = {{0, {"A", "B"}}, {1 | 4, {"A", "B"}}, {7, {"A", "S", "B"}}};
    for (const auto& c : cases) {
        auto store = PCContactStore::initWithOptions(c.options);
        for (bool unify : {true, false}) {
            auto request = PCContactFetchRequest::initWithKeysToFetch({});
            request->setUnifyResults(unify);
            std::vector<PCContactRef> found;
            KQErrorRef error;
            store->enumerateContactsWithFetchRequestError(request, &error, [&](const PCContactRef& r, bool*) { found.push_back(r); });
            EXPECT_EQ(ids(found), c.seen) << c.options << " unify " << unify;
        }
        const auto seen = static_cast<int64_t>(c.seen.size());
        EXPECT_EQ(store->unifiedContactCountWithError(nullptr), seen) << c.options;
        EXPECT_EQ(store->contactCountForFetchRequestError(raw, nullptr), seen) << c.options;
        KQErrorRef error;
        // A lookup by identifier has to agree with the listing: S is found exactly when the store
        // says that it includes suggestions.
        EXPECT_EQ(store->unifiedContactWithIdentifierKeysToFetchError("S", {}, &error) != nullptr, store->includesSuggestions())
            << c.options;
    }
}

TEST_F(PCContactStoreTest, RangesPageThroughThePreferredNameOrder) {
    PCContactStoreTesting::seedContacts({person("1", "a", "Echo"), person("2", "b", "alpha"), person("3", "c", "Delta"),
                                         person("4", "d", "Bravo"), person("5", "e", "charlie")});
    std::vector<std::string> paged;
    // Offsets 0, 2 and 4 give pages of two, two and one contact. Joined, they must hold each
    // contact once and in order, which shows that the range is cut from the sorted list.
    for (int64_t offset = 0; offset < 5; offset += 2) {
        auto page = fetch(PCContactPredicate::predicateForContactsInRange(offset, 2), true, allKeys(),
                          PCContactSortOrder::FamilyName);
        for (const auto& id : ids(page)) paged.push_back(id);
    }
    // The order is alpha, Bravo, charlie, Delta, Echo, without regard to case. Plain byte order
    // would put the capitals first and give 4, 3, 1, 2, 5.
    EXPECT_EQ(paged, (std::vector<std::string>{"2", "4", "5", "3", "1"}));
    // An offset past the end is an empty page and not an error, as the helper also expects the
    // fetch to succeed.
    EXPECT_TRUE(fetch(PCContactPredicate::predicateForContactsInRange(9, 2)).empty());
}

TEST_F(PCContactStoreTest, SortedContactsStandInTheOrderOfTheUsersLanguage) {
    // The literal in "Ábel" is split because a hex escape takes in all hex digits that follow, and
    // the "b" and "e" of the name would be read as part of it.
    PCContactStoreTesting::seedContacts({person("1", "Ann", "Zimmer"), person("2", "Bo", "\xC3\x96zil"), person("3", "Cy", "\xC3\x81" "bel"),
                                         person("4", "Di", "eddy"), person("5", "Ed", "Eddy")});
    const struct {
        const char* locale;
        std::vector<std::string> ids;
    } cases[] = {
        {"en_US", {"3", "4", "5", "2", "1"}},  // Ábel with the a's, Özil with the o's; equal names by identifier
        {"sv_SE", {"3", "4", "5", "1", "2"}},  // Ö is a letter of its own after Z
    };
    for (const auto& c : cases) {
        // The records stay the same while the locale changes, so the order has to follow the
        // locale in force at the fetch and not the one in force when they were saved.
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        EXPECT_EQ(ids(fetch(std::nullopt, true, allKeys(), PCContactSortOrder::FamilyName)), c.ids) << c.locale;
    }
}

TEST_F(PCContactStoreTest, ReadingAKeyThatWasNotFetchedRaises) {
    PCContactStoreTesting::seedContacts({person("A", "Ann", "Zed")});
    auto found = fetch(std::nullopt, true, {PCContactGivenNameKey});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->givenName(), "Ann");
    EXPECT_EQ(found[0]->identifier(), "A");  // always there
    try {
        (void)found[0]->familyName();
        FAIL() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), PCPropertyNotFetchedException);
    }
    // The vCard writer answers an error instead of raising.
    KQErrorRef error;
    // These contacts carry just the given name and the identifier, so the writer meets a property
    // that was not fetched while it builds the N line.
    EXPECT_FALSE(PCVCardSerialization::dataWithContactsError(found, &error));
    EXPECT_NE(error, nullptr);
}

TEST_F(PCContactStoreTest, FaultsAndTheJournalAreScriptable) {
    PCContactStoreTesting::seedContacts({person("A", "Ann", "Zed")});
    auto store = PCContactStore::init();
    // The scripted failure is used up by one call: the first count answers none with code 9, the
    // next one answers 1 again.
    PCContactStoreTesting::failNextCount(KQError::make("test", 9));
    KQErrorRef error;
    EXPECT_EQ(store->unifiedContactCountWithError(&error), std::nullopt);
    EXPECT_EQ(error->code(), 9);
    EXPECT_EQ(store->unifiedContactCountWithError(&error), 1);

    PCContactStoreTesting::failNextFetch(KQError::make("test", 8));
    int visited = 0;
    auto request = PCContactFetchRequest::initWithKeysToFetch({PCContactGivenNameKey});
    request->setPredicate(PCContactPredicate::predicateForContactsInRange(0, 200));
    request->setSortOrder(PCContactSortOrder::FamilyName);
    // The callback must not run at all when the fetch fails, which the counter checks.
    EXPECT_FALSE(store->enumerateContactsWithFetchRequestError(request, &error, [&](auto&&, bool*) { ++visited; }));
    EXPECT_EQ(visited, 0);
    // A failed fetch is journalled too, with its keys, its range as offset plus length, its sort
    // order and its unify flag. The two counts before it leave no entry.
    EXPECT_EQ(PCContactStoreTesting::fetchJournal(),
              (std::vector<std::string>{"keys=givenName predicate=range=0+200 sort=3 unify=1"}));
}

TEST_F(PCContactStoreTest, SavesAreAnnouncedAndAnotherProcesssSaveIsSeen) {
    PCContactStoreTesting::seedContacts({person("A", "Ann", "Zed"), person("B", "Bo", "Young")});
    // Seeding two contacts gives one set of three notifications, so the records are announced
    // together and not one by one.
    auto posted = KQKelpraTesting::postedNames();
    EXPECT_EQ(posted, (std::vector<std::string>{"KDSyncClientBeginningMultiSave", "KDSyncClientFinishedMultiSave",
                                                "__KDDataBaseChangedByOtherProcessNotification"}));
    auto store = PCContactStore::init();
    EXPECT_EQ(store->unifiedContactCountWithError(nullptr), 2);

    std::vector<std::string> args{KQ_TEST_CONTACTS_SEED_TOOL, "Z", "Zoe"};
    // The pointers lead into the strings of args, which must neither change nor go away before the
    // spawn. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a usable path to the tool.
    // It returns an error number directly, and 0 means that the child was started, not that its
    // save worked.
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Waiting for the exit makes sure that the child's save is finished before the count below.
    // The tool exits with 64 for a wrong number of arguments and with 1 when the store can't be
    // opened or the save fails.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(store->unifiedContactCountWithError(nullptr), 3);  // the same store object sees it
    EXPECT_EQ(fetch(PCContactPredicate::predicateForContactsWithIdentifiers({"Z"}))[0]->givenName(), "Zoe");

    // The names posted so far would otherwise stand in front of the one expected below.
    KQKelpraTesting::clearPostedNames();
    PCContactStoreTesting::postFavoritesChanged();
    EXPECT_EQ(KQKelpraTesting::postedNames(), (std::vector<std::string>{"KDFavoritesListChangedExternallyNotification"}));
}

TEST_F(PCContactStoreTest, VCardsCarryTheFieldsTheWriterKnows) {
    // The semicolon in the family name would split the N line if it were not escaped, and the
    // comma in the organisation is escaped as well.
    auto c = person("V", "Zoë", "O'Hara; Jr");
    c->setOrganizationName(std::string("Acme, Inc."));
    // With "NOTE:" in front and the line feed written as two characters this makes 83 bytes, so it
    // folds into 75 and 8. The text therefore tests both the escaping and the folding.
    c->setNote(std::string("line one\nline two with a long tail that will certainly need folding somewhere"));
    // Without a year the birthday is written as "--04-30", which the reader has to take back
    // without making up a year.
    c->setBirthday(PCDateComponents{std::nullopt, std::nullopt, 4, 30});
    c->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Mobile>!$_", {"+1 555 0100"})});
    c->setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(
        "_$!<Home>!$_", PCPostalAddress{"1 Main St", "Town", "ST", "12345", "Land", {}, {}, {}})});
    KQErrorRef error;
    auto data = PCVCardSerialization::dataWithContactsError({c}, &error);
    ASSERT_TRUE(data) << (error ? error->description() : "");
    const std::string text(data->begin(), data->end());
    // Measures the bytes between line ends, so the space that opens a continuation line counts
    // towards the limit.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 75u);
    auto back = PCVCardSerialization::contactsWithDataError(*data, &error);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->identifier(), "V");
    EXPECT_EQ(back[0]->familyName(), "O'Hara; Jr");
    EXPECT_EQ(back[0]->organizationName(), "Acme, Inc.");
    EXPECT_EQ(back[0]->note(), c->note());
    EXPECT_EQ(back[0]->birthday(), c->birthday());
    ASSERT_EQ(back[0]->phoneNumbers().size(), 1u);
    // The card carries the label and the value of a number but no identifier for it, so those two
    // are what is compared.
    EXPECT_TRUE(back[0]->phoneNumbers()[0].sameLabelAndValue(c->phoneNumbers()[0]));
    EXPECT_TRUE(back[0]->postalAddresses()[0].sameLabelAndValue(c->postalAddresses()[0]));
}

TEST_F(PCContactStoreTest, AValueOfContinuationBytesFoldsOnByteBoundariesAndReadsBack) {
    // Not UTF-8: no character boundary anywhere in the fold's reach.
    for (const std::string& name : {std::string(80, '\x80'), std::string(400, '\xbf'), "Z" + std::string(160, '\x9f')}) {
        // For the first name the N line has 86 bytes. The first cut backs up to the colon and
        // writes just "N"; the second finds no boundary and takes 74 bytes; the last 11 follow.
        // The reader must therefore join the lines before it looks for the colon.
        auto c = person("B", "", name);
        KQErrorRef error;
        auto data = PCVCardSerialization::dataWithContactsError({c}, &error);
        ASSERT_TRUE(data);
        const std::string text(data->begin(), data->end());
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            EXPECT_LE(end - start, 75u);
        auto back = PCVCardSerialization::contactsWithDataError(*data, &error);
        ASSERT_EQ(back.size(), 1u);
        // The comparison is byte for byte, so a byte lost, added or replaced at a fold would show
        // here.
        EXPECT_EQ(back[0]->familyName(), name);
    }
}

}  // namespace
