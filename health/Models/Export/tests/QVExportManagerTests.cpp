// The export of all health data, driven as the tab bar drives it: a run over
// a seeded store, then the two documents, the record files, the document
// copies and the archive checked with libxml2, xmllint, nlohmann-json,
// libzip and unzip.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "health/Models/Export/QVExportManager.h"
#include "health/Models/Export/tests/QVExportExpectedDTD.h"
#include "health/QVProfile.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJExportSupportTesting.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalIDData.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"

// libxml2 keeps an error state per thread, freed only when that thread ends;
// the test scheduler's threads outlive the leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:xmlGetGlobalState\n"; }

namespace {

namespace T = XJHealthStoreTesting;

// 2018-12-15 07:12:50 in Berlin (+0100).
constexpr double kDay = 566547170;

// Reads in binary mode, so the byte-for-byte comparisons see the file as it lies on disk. A path
// that can't be opened gives empty text rather than a failure, so callers compare the result with
// known content or first check that the run produced its files.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the command's standard output until end of file. Standard error is part of the result
// only when the command line redirects it, as the xmllint and unzip test calls do with 2>&1. If
// the pipe can't be opened the result is empty and `status` keeps the caller's value.
std::string shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The loop has read to end of file by now, so the child's output is complete before pclose
    // waits for it. What comes back is the raw wait status, not the bare exit code; zero still
    // means a normal exit with code 0, which is what the callers compare with.
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// XPath over a parsed document, with the CDA namespace as "cda".
class Doc {
public:
    // Parses without validating and without network access; validity is checked separately by
    // expectValid. A document that isn't well formed leaves `doc_` null and no XPath context is
    // made, which is why tests assert ok() before they trust an empty query result.
    explicit Doc(const std::string& path) : doc_(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {
        if (doc_) {
            context_ = xmlXPathNewContext(doc_);
            // XPath 1.0 has no default namespace: an unprefixed name matches elements in no
            // namespace. The CDA document's elements are therefore found through this prefix, as
            // in "cda:section", while queries on the main document use plain names.
            xmlXPathRegisterNs(context_, BAD_CAST "cda", BAD_CAST "urn:hl7-org:v3");
        }
    }
    // The XPath context refers to the document, so it goes first. The object owns both raw
    // pointers, so tests use it as a local and don't copy it.
    ~Doc() {
        if (context_) xmlXPathFreeContext(context_);
        if (doc_) xmlFreeDoc(doc_);
    }
    bool ok() const { return doc_ != nullptr; }
    // Returns the text of the nodes the expression matches, with entities already decoded, so an
    // escaped quote comes back as a plain quote. No match, an expression that doesn't evaluate and
    // a document that didn't parse give the same empty list. A present but empty attribute
    // differs: it gives one empty string.
    std::vector<std::string> values(const std::string& path) const {
        std::vector<std::string> out;
        if (!context_) return out;
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST path.c_str(), context_);
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                // xmlNodeGetContent hands over a fresh buffer that the caller must free with
                // xmlFree, so the text is copied into the vector first. The node set itself
                // belongs to the result object and is released with it below.
                xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                out.push_back(text ? reinterpret_cast<const char*>(text) : "");
                xmlFree(text);
            }
        if (result) xmlXPathFreeObject(result);
        return out;
    }
    // Gives local names without their prefix, for tests that care which elements are there, how
    // many, and in what order, rather than about their text. The names are copied before the
    // result object is freed.
    std::vector<std::string> names(const std::string& path) const {
        std::vector<std::string> out;
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST path.c_str(), context_);
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                out.push_back(reinterpret_cast<const char*>(result->nodesetval->nodeTab[i]->name));
        if (result) xmlXPathFreeObject(result);
        return out;
    }

private:
    xmlDocPtr doc_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
};

// Validation against the inline DTD, twice: the streaming validating reader
// (what a big export needs) and xmllint.
void expectValid(const std::string& path) {
    // XML_PARSE_DTDVALID makes the reader check the content against the document's DTD while it
    // streams, without building the whole tree. The assertion on the next line leaves this helper
    // alone, not the calling test, because it returns from the function it stands in.
    xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_DTDVALID | XML_PARSE_NONET);
    ASSERT_TRUE(reader);
    int rc;
    // The reader returns 1 for a node read, 0 at the end of the document and -1 on a parse error,
    // so leaving the loop with 0 proves the text is well formed to its end. Whether it also fits
    // the DTD is a separate question, put to xmlTextReaderIsValid afterwards.
    while ((rc = xmlTextReaderRead(reader)) == 1) {
    }
    EXPECT_EQ(rc, 0) << path;
    EXPECT_EQ(xmlTextReaderIsValid(reader), 1) << path;
    xmlFreeTextReader(reader);
#ifdef QV_XMLLINT
    int status = 0;
    // The path is quoted for the shell, and standard error is folded into the output so that a
    // failed expectation prints xmllint's own messages. This second check is built in when
    // QV_XMLLINT is defined.
    std::string out = shell(std::string(QV_XMLLINT) + " --valid --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
#endif
}

// Lists entry names in the archive's index order. Tests that compare the full list sort it first,
// so the order in which files were added isn't part of what they check. An archive that can't be
// opened gives an empty list.
std::vector<std::string> zipEntries(const std::string& path) {
    std::vector<std::string> out;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) out.push_back(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_close(archive);
    return out;
}

// An entry's bytes as the archive gives them back.
std::optional<std::string> zipRead(const std::string& path, const std::string& name, int* method = nullptr) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return std::nullopt;
    std::optional<std::string> out;
    zip_stat_t info;
    // The entry is opened when zip_stat knows the name, because `info` is what supplies the size
    // to read and the compression method. An unknown name leaves `file` null and the function
    // returns nullopt after closing the archive.
    zip_file_t* file = zip_stat(archive, name.c_str(), 0, &info) == 0 ? zip_fopen(archive, name.c_str(), 0) : nullptr;
    if (file) {
        // Set as soon as the entry is open. For an entry that isn't found the caller's value
        // stays, which is why the large-document test starts from -1.
        if (method) *method = info.comp_method;
        std::string bytes(info.size, '\0');
        // The result is set when the full unpacked size was read; a short or failed read leaves
        // nullopt. A caller thus gets the complete entry or nothing, not a truncated text that
        // could be mistaken for the file.
        if (zip_fread(file, bytes.data(), bytes.size()) == zip_int64_t(bytes.size())) out = std::move(bytes);
        zip_fclose(file);
    }
    zip_close(archive);
    return out;
}

// The text from each occurrence of `marker` to the next (the last runs to the end).
std::vector<std::string> piecesFrom(const std::string& text, const std::string& marker) {
    // Text before the first marker is dropped. With marker "R", the text "xR1R2y" is cut at
    // positions 1 and 3 and gives "R1" and "R2y"; a text without the marker gives an empty list. A
    // piece includes whatever separates it from the next marker, such as line breaks and
    // indentation.
    std::vector<std::string> out;
    for (size_t at = text.find(marker); at != std::string::npos;) {
        // Searching from one past the current marker finds the following one; starting at `at`
        // itself would find the same marker again and the loop would not end.
        size_t next = text.find(marker, at + 1);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return out;
}

// What the completion reported, with a call count so tests can tell one answer from none or two.
// There are three outcomes: a url for a finished archive, an error when the request was refused or
// the files could not be created, and neither when the run was cancelled or failed on the way.
struct RunResult {
    int calls = 0;
    std::optional<std::string> url;
    KQErrorRef error;
    bool onMainThread = false;
};

// Gives the tests a fresh manager over a profile on the test store. A test seeds or scripts the
// store through `T`, starts an export and lets the queues run, then inspects the files at the
// manager's paths, the log and the RunResult. Tests that hold queries drive the run step by step
// with start() instead of run().
class QVExportManagerTest : public KQTestEnvironment {
protected:
    // The zone and locale are pinned before the profile and manager exist because expected texts
    // depend on them: the dates end in "+0100" and the root element's locale is "en_US". The base
    // class is set up first, ahead of the settings and objects that build on it.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("Europe/Berlin");
        KQIntlTesting::setCurrentLocaleIdentifier("en_US");
        profile = keep(QVProfile::_initWithHealthStore(XJHealthStore::init()));
        manager = QVExportManager::initWithProfile(profile);
        // The name holds quotes, an ampersand and angle brackets on purpose. Samples made through
        // common() carry this source, so the tests that use it also exercise attribute escaping.
        source = XJSource::initWithNameBundleIdentifierIsApplication("Fit \"&<Co>\"", "com.example.fit", true);
        T::addSource(source);
        // What the profile starts of its own is done before a test scripts the store.
        runUntilIdle();
    }

    // Profiles are held in a heap vector that is not freed, so a profile outlives its test and
    // work still referring to it doesn't meet a destroyed object. The vector being a pointer also
    // means no destructor runs for it at process exit.
    static std::shared_ptr<QVProfile> keep(std::shared_ptr<QVProfile> profile) {
        static auto* forLife = new std::vector<std::shared_ptr<QVProfile>>();
        forLife->push_back(profile);
        return profile;
    }

    // Requests an export and returns at once; the fields fill in when the completion runs. The
    // lambda holds its own reference to the result, so a late completion writes to a live object
    // even if the test has already let go of it.
    std::shared_ptr<RunResult> start() {
        auto result = std::make_shared<RunResult>();
        manager->createExportFileWithCompletion([result](const std::optional<std::string>& url, KQErrorRef error) {
            ++result->calls;
            result->url = url;
            result->error = error;
            // Records which queue the answer arrived on. The tests expect it to be a queue other
            // than the main one, both for a finished run and for a refused request.
            result->onMainThread = KQQueue::current() == KQQueue::main();
        });
        return result;
    }

    // Suits runs that can finish by themselves. While queries are held or the output queue is
    // suspended the run would still be under way on return, so those tests call start() and let
    // the work proceed in stages.
    std::shared_ptr<RunResult> run() {
        auto result = start();
        runUntilIdle();
        return result;
    }

    // Fills the fields samples share: no device, the given metadata, the fixture's source and a
    // source version. Passing an empty version is how a test gets a sample whose element must
    // leave out the sourceVersion attribute.
    XJObject::Common common(KQDictionary metadata = {}, std::string version = "10.2") {
        return {nullptr, std::move(metadata), source, std::nullopt, std::move(version)};
    }

    // Makes a 60-second sample starting at `at`, in seconds since the reference date, with the
    // fixture's source, version "10.2" and no metadata. Samples that need metadata or another
    // version are built out in full in their test.
    XJSampleRef quantity(const char* identifier, double value, const char* unit, double at) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(identifier), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value),
            KQDate(at), KQDate(at + 60), common());
    }

    // The last component of the export path; for "/a/b/export" the last slash is at 4 and the
    // substring from 5 is "export". Entries in the archive are stored beneath this name, so
    // expected entry lists are built from it.
    std::string folderName() const { return manager->exportPath().substr(manager->exportPath().rfind('/') + 1); }

    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<QVExportManager> manager;
    XJSourceRef source;
};

// The comparison covers the line break right after the raw string's opening and the one before its
// end, since both belong to the literal. A changed space in either text fails the test.
TEST_F(QVExportManagerTest, TheInternalSubsetIsTheFixedText) { EXPECT_EQ(QVExportDTD(), kQVExpectedExportDTD); }

TEST_F(QVExportManagerTest, TablesOfTypesWordsAndClasses) {
    std::vector<XJObjectTypeRef> quantities;
    // Gathers the quantity types that the ordinary pass would read. Code 139, the
    // heart-rate-variability type, must not be among them: its records are written in a pass of
    // their own after the workouts, so having it here would export those samples twice.
    QVExportManager::_getAllOrdinaryDataTypesOfClassWithArray(XJObjectKind::Quantity, quantities);
    for (const auto& type : quantities) {
        EXPECT_TRUE(QVExportIsOrdinaryTypeCode(type->code()));
        EXPECT_NE(type->code(), 139);
    }
    struct Code {
        int64_t code;
        bool ordinary;
    };
    // Mixes codes that belong to the ordinary set with codes that don't, including neighbours such
    // as 58 and 59 or 156 and 157, so that a range or table entry shifted by one is noticed.
    for (auto [code, ordinary] : {Code{0, true}, Code{6, false}, Code{11, false}, Code{58, true}, Code{59, false}, Code{79, false},
                                  Code{100, false}, Code{139, false}, Code{144, false}, Code{156, true}, Code{157, false}})
        EXPECT_EQ(QVExportIsOrdinaryTypeCode(code), ordinary) << code;
    // The class decides where a type goes in the CDA document. A type of class 2 gets no entry
    // there, which the byte-comparison test further down relies on when it expects four
    // observations or none.
    EXPECT_EQ(QVExportCDAClassOfType(62), 0);
    EXPECT_EQ(QVExportCDAClassOfType(87), 1);
    EXPECT_EQ(QVExportCDAClassOfType(7), 2);
    EXPECT_EQ(QVExportCategoryValueString(95, 5), "XJCategoryValueMensturalFlowNone");
    // A value without a name gives nullopt rather than a made-up text, here for a category type
    // and below for workout event type 9, just past the last named one that is tested.
    EXPECT_EQ(QVExportCategoryValueString(91, 0), std::nullopt);
    EXPECT_EQ(QVExportCategoryValueString(64, 3), "XJBiologicalSexOther");
    EXPECT_EQ(QVExportWorkoutEventTypeString(8), "XJWorkoutEventTypePauseOrResumeRequest");
    EXPECT_EQ(QVExportWorkoutEventTypeString(9), std::nullopt);
    // Six significant digits, as with printf's %g: 1234567 becomes 1.23457e+06, and -122.03125
    // loses its last digits and becomes -122.031. Exported values and coordinates therefore come
    // out rounded, and the document tests expect these same texts.
    EXPECT_EQ(QVExportFormatG(1234567), "1.23457e+06");
    EXPECT_EQ(QVExportFormatG(0.5), "0.5");
    EXPECT_EQ(QVExportFormatG(-122.03125), "-122.031");
    EXPECT_EQ(QVExportFormatG(123456789), "1.23457e+08");
    // Durations use a rendering with more digits: 1234.5 seconds divided by 60 is 20.575 minutes,
    // the value the workout test later expects in the document.
    EXPECT_EQ(QVExportFormatDouble16(1234.5 / 60), "20.575");
    // The record types: the account owner first, then the ten clinical kinds.
    ASSERT_EQ(QVExportManager::allSupportedMedicalTypes().size(), 11u);
    EXPECT_EQ(QVExportManager::allSupportedMedicalTypes()[0]->identifier(), "XJAccountOwnerType");
}

TEST_F(QVExportManagerTest, DatesAtTheFixedOffsetMatchTheFormattersEverywhere) {
    // The cases vary the time of day, the day and the sign and minutes of the offset, and include
    // fractions on both sides of the reference date. The far past and far future are there to
    // reach the dates the quick layout declines.
    struct Case {
        double seconds;  // since the reference date
        int64_t offset;
    };
    // In this order one text laid out again keeps its day (or must not) from the case before.
    const std::vector<Case> cases = {{kDay, 3600},       {kDay + 3599, 3600},  {kDay + 7200, 3600},   {kDay, -18000},
                                     {kDay, 19800},      {0, 0},               {-0.5, 0},             {951782400, 0},
                                     {-978307200, -3600}, {-12000000000, 0},   {-13000000000, 0},     {-13500000000, 0},
                                     {252423993599, 49500}, {kDay + 0.999, -34200}, {kDay + 86400, -34200}};
    // Deliberately declared outside the loop: the same object is laid out again for one case after
    // another, so anything kept from the previous date is tested for being refreshed when the day
    // or offset changes. Reordering the cases changes what this covers.
    QVExportDateText again;
    for (const auto& c : cases) {
        // One layout serves both forms, so it is made once per case, before the loop that compares
        // the full and the compact text taken from it.
        const bool laidOut = QVExportLayOutFixedOffsetDate(KQDate(c.seconds), c.offset, again);
        for (bool compact : {false, true}) {
            auto formatter = KQDateFormatter::init();
            formatter->setDateFormat(compact ? "yyyyMMddHHmmssZZZ" : "yyyy-MM-dd HH:mm:ss ZZZ");
            // The sign is split off before dividing, because the remainder of a negative number
            // would be negative too. For -34200 the magnitude is 34200, giving 9 hours and a rest
            // of 1800 seconds, or 30 minutes, hence the zone name "GMT-09:30".
            int64_t magnitude = c.offset < 0 ? -c.offset : c.offset;
            char name[32];
            std::snprintf(name, sizeof name, "GMT%c%02lld:%02lld", c.offset < 0 ? '-' : '+', (long long)(magnitude / 3600),
                          (long long)(magnitude % 3600 / 60));
            formatter->setTimeZone(KQTimeZone::timeZoneWithName(name));
            // nullopt means the quick formatter leaves this date to the general one. Where it does
            // answer, the text must equal that of KQDateFormatter; where it doesn't, the date must
            // lie in one of the two far ranges, so declining an everyday date is a failure.
            auto fast = QVExportFormatFixedOffsetDate(KQDate(c.seconds), c.offset, compact);
            if (fast) EXPECT_EQ(*fast, formatter->stringFromDate(KQDate(c.seconds)).value_or("")) << c.seconds << " " << c.offset;
            else EXPECT_TRUE(c.seconds > 252000000000.0 || c.seconds < -13400000000.0) << c.seconds;  // past 9999, before 1583
            // The reusable layout and the one-shot function must agree on which dates they accept,
            // otherwise a caller switching between them would get text from one and nothing from
            // the other.
            EXPECT_EQ(laidOut, fast.has_value()) << c.seconds;
            if (laidOut) {
                EXPECT_EQ(std::string(compact ? again.compactText() : again.fullText()), fast.value_or("")) << c.seconds << " " << c.offset;
            }
        }
    }
}

TEST_F(QVExportManagerTest, AnEmptyStoreGivesExportDateMeTheCDAHeaderAndAnArchiveOfTwoFiles) {
    auto result = run();
    ASSERT_EQ(result->calls, 1);
    ASSERT_TRUE(result->url);
    EXPECT_FALSE(result->error);
    EXPECT_FALSE(result->onMainThread);
    // The completion hands out a URL string rather than a bare path, so it is parsed before its
    // path is compared with the manager's.
    EXPECT_EQ(KQURL::URLWithString(*result->url)->path(), manager->archivePath());

    Doc main(manager->filePath());
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main.names("/ZeroruZata/*"), (std::vector<std::string>{"ExportDate", "Me"}));
    EXPECT_EQ(main.values("/ZeroruZata/@locale"), (std::vector<std::string>{"en_US"}));
    // An unset birth date is written as an empty attribute, not left out, because the DTD marks
    // the attributes of Me as required. The unset sex likewise appears under its own "not set"
    // name.
    EXPECT_EQ(main.values("/ZeroruZata/Me/@XJCharacteristicTypeIdentifierDateOfBirth"), (std::vector<std::string>{""}));
    EXPECT_EQ(main.values("/ZeroruZata/Me/@XJCharacteristicTypeIdentifierBiologicalSex"), (std::vector<std::string>{"XJBiologicalSexNotSet"}));
    expectValid(manager->filePath());
    std::string text = slurp(manager->filePath());
    // rfind with position 0 can match at the very start alone, so this is a starts-with check: the
    // XML declaration, the DOCTYPE line and the first words of the DTD have to be the first bytes
    // of the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE ZeroruZata [\n<!-- Salvex", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find(std::string(kQVExpectedExportDTD) + "]>"), std::string::npos) << text;
    // Dates are at the run's fixed offset.
    EXPECT_NE(main.values("/ZeroruZata/ExportDate/@value")[0].find(" +0100"), std::string::npos);

    Doc cda(manager->CDAFilePath());
    ASSERT_TRUE(cda.ok());
    std::string cdaText = slurp(manager->CDAFilePath());
    EXPECT_EQ(cdaText.rfind("<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"CDA.xsl\"?>\n", 0), 0u) << cdaText.substr(0, 200);
    EXPECT_EQ(cda.values("/cda:ClinicalDocument/cda:title"), (std::vector<std::string>{"Rivora Data Export"}));
    EXPECT_EQ(cda.values("/cda:ClinicalDocument/cda:id/@root"), (std::vector<std::string>{"1.1.1.1.1.1.1.1.1"}));
    // In the CDA document missing data works differently from the main document's Me element: with
    // nothing to put in them, the sections, the gender code and the patient's name are left out
    // altogether.
    EXPECT_TRUE(cda.names("//cda:section").empty());
    EXPECT_TRUE(cda.names("//cda:administrativeGenderCode").empty());
    EXPECT_TRUE(cda.names("//cda:patient/cda:name").empty());

    std::string folder = folderName();
    auto entries = zipEntries(manager->archivePath());
    std::sort(entries.begin(), entries.end());
    // The folders for document copies and clinical records exist on disk, as checked next, but
    // being empty they add no entries: the archive lists files and no directories.
    EXPECT_EQ(entries, (std::vector<std::string>{folder + "/export.xml", folder + "/export_cda.xml"}));
    auto files = KQFileManager::defaultManager();
    EXPECT_TRUE(files->fileExistsAtPath(manager->exportPath() + "/documents"));
    EXPECT_TRUE(files->fileExistsAtPath(manager->medicalRecordsPath()));
    // Owner-only with complete protection.
    EXPECT_EQ(files->attributesOfItemAtPath(manager->exportPath())->get(KQFilePosixPermissions).integerValue() & 0777, 0700);
    EXPECT_EQ(files->attributesOfItemAtPath(manager->filePath())->get(KQFilePosixPermissions).integerValue() & 0777, 0600);
    EXPECT_EQ(files->attributesOfItemAtPath(manager->archivePath())->get(KQFilePosixPermissions).integerValue() & 0777, 0600);
    EXPECT_EQ(files->protectionClassOfItemAtPath(manager->exportPath()), "complete");
    EXPECT_EQ(files->protectionClassOfItemAtPath(manager->filePath()), "complete");

    // Folder and archive stay until the caller cleans up; the documents folder stays then too.
    manager->cleanupExportFilesWithError(nullptr);
    EXPECT_FALSE(files->fileExistsAtPath(manager->exportPath()));
    EXPECT_FALSE(files->fileExistsAtPath(manager->archivePath()));
    EXPECT_TRUE(files->fileExistsAtPath(manager->documentsPath()));
    EXPECT_FALSE(manager->exportInProgress());
}

TEST_F(QVExportManagerTest, SamplesOfEveryKindAreWrittenInOrderAndTheDocumentValidates) {
    KQErrorRef error;
    // Sets the characteristics that show up later: sex 1 is expected as the gender code "F" in the
    // CDA document, and blood type 7 as O positive in the Me element.
    profile->healthStore()->_setBiologicalSexError(1, &error);
    profile->healthStore()->_setBloodTypeError(7, &error);
    profile->healthStore()->_setDateOfBirthComponentsError(XJDateComponents{1980, 4, 2}, &error);
    auto medicalID = _XJMedicalIDData::init();
    medicalID->name = "Mira Tolland";
    XJUpdateMedicalIDData(profile->healthStore(), medicalID, [](bool, KQErrorRef) {});
    runUntilIdle();

    // This sample covers three rules at once: the empty version must leave out sourceVersion, the
    // serial's angle brackets must survive escaping, and the key starting with an underscore must
    // be missing from both documents.
    auto heartRate = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), 72), KQDate(kDay), KQDate(kDay + 60),
        common({{"XJDeviceSerial", "A<1>"}, {"_XJPrivateSecret", "hidden"}}, ""));
    auto sleepType = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis);
    auto flowType = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMenstrualFlow);
    // Lasts 1234.5 seconds, giving the 20.575 minutes expected below. The lap starts and ends at
    // the same moment, while the pause request lasts 30 seconds, so a single duration of 0.5 is
    // expected among the two events.
    auto walk = XJWorkout::workoutWithActivityTypeStartDateEndDate(
        XJWorkoutActivityTypeWalking, KQDate(kDay), KQDate(kDay + 1234.5),
        {XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventType::Lap, KQDate(kDay + 10), KQDate(kDay + 10)),
         XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventTypePauseOrResumeRequest, KQDate(kDay + 20), KQDate(kDay + 50))},
        {}, common());
    // The values follow the order latitude, longitude, altitude, time, horizontal accuracy,
    // vertical accuracy, course and speed. The last four differ from one another, so two
    // attributes swapped in the export would be caught.
    auto route = XJWorkoutRoute::workoutRouteWithLocations({{37.33182, -122.03125, 12.5, KQDate(kDay + 5), 4.5, 3, 90, 2.5}}, common());
    // The samples go in out of export order on purpose: steps before glucose, and the sleep sample
    // ending at +900 before the one ending at +400. The expected type and value lists below
    // therefore prove that the export orders them itself.
    T::addObjects({quantity(XJQuantityTypeIdentifierStepCount, 1234567, "count", kDay), heartRate,
                   quantity("XJQuantityTypeIdentifierDietaryWater", 250, "mL", kDay + 100),
                   quantity(XJQuantityTypeIdentifierBloodGlucose, 98.6, "mg/dL", kDay),
                   XJCategorySample::categorySampleWithTypeValueStartDateEndDate(sleepType, 1, KQDate(kDay + 500), KQDate(kDay + 900), common()),
                   XJCategorySample::categorySampleWithTypeValueStartDateEndDate(sleepType, 0, KQDate(kDay), KQDate(kDay + 400), common()),
                   XJCategorySample::categorySampleWithTypeValueStartDateEndDate(flowType, 4, KQDate(kDay), KQDate(kDay + 400), common()),
                   walk});
    // The route is attached through the store once the workout has been added, since it must show
    // up inside the Workout element rather than as an element of its own.
    profile->healthStore()->addSamplesToWorkoutCompletion({route}, walk, [](bool, KQErrorRef) {});
    // A heart-rate-variability sample over a series of three beats.
    auto hrvType = XJObjectType::dataTypeWithCode(139);
    auto hrv = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        std::dynamic_pointer_cast<const XJQuantityType>(hrvType), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("ms"), 48),
        KQDate(kDay + 2000), KQDate(kDay + 2060), common());
    // A second variability sample, 1000 seconds after the first and away from the series below. It
    // must still be exported, but as a Record without any children.
    auto lonely = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        std::dynamic_pointer_cast<const XJQuantityType>(hrvType), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("ms"), 40),
        KQDate(kDay + 3000), KQDate(kDay + 3060), common());
    // Starts together with the first variability sample. The beats at 0, 1 and 1.5 seconds leave
    // gaps of 1 and 0.5 seconds, which are 60 / 1 = 60 and 60 / 0.5 = 120 beats per minute, so
    // three beats yield two readings.
    auto series = XJHeartbeatSeriesSample::heartbeatSeriesWithStartDateBeats(KQDate(kDay + 2000), {{0, false}, {1, false}, {1.5, false}},
                                                                             common());
    T::addObjects({hrv, lonely, series});
    runUntilIdle();
    {
        auto found = std::make_shared<std::shared_ptr<const XJHeartbeatSeriesSample>>();
        // Confirms that the store itself links the variability sample to its series before any
        // export runs. Should the readings then be missing from the document, the cause lies in
        // the export and not in the seeded data.
        XJHeartRateVariabilityUtilities::queryForParentSequenceOfHRVHealthStoreCompletion(
            hrv, profile->healthStore(), [found](std::shared_ptr<const XJHeartbeatSeriesSample> s) { *found = s; });
        runUntilIdle();
        ASSERT_TRUE(*found);
    }

    auto result = run();
    ASSERT_TRUE(result->url);
    expectValid(manager->filePath());
    Doc main(manager->filePath());
    // Results types first, then vital signs, then the rest; then categories by code and end date; workouts; variability.
    EXPECT_EQ(main.values("/ZeroruZata/Record/@type"),
              (std::vector<std::string>{XJQuantityTypeIdentifierBloodGlucose, "XJQuantityTypeIdentifierDietaryWater",
                                        XJQuantityTypeIdentifierHeartRate, XJQuantityTypeIdentifierStepCount,
                                        XJCategoryTypeIdentifierSleepAnalysis, XJCategoryTypeIdentifierSleepAnalysis,
                                        XJCategoryTypeIdentifierMenstrualFlow, XJQuantityTypeIdentifierHeartRateVariabilitySDNN,
                                        XJQuantityTypeIdentifierHeartRateVariabilitySDNN}));
    EXPECT_EQ(main.values("/ZeroruZata/Record[@type='XJQuantityTypeIdentifierStepCount']/@value"), (std::vector<std::string>{"1.23457e+06"}));
    EXPECT_EQ(main.values("/ZeroruZata/Record[@type='XJCategoryTypeIdentifierSleepAnalysis']/@value"),
              (std::vector<std::string>{"XJCategoryValueSleepAnalysisInBed", "XJCategoryValueSleepAnalysisAsleep"}));
    EXPECT_TRUE(main.values("/ZeroruZata/Record[@type='XJCategoryTypeIdentifierSleepAnalysis']/@unit").empty());
    EXPECT_EQ(main.values("/ZeroruZata/Record[@type='XJQuantityTypeIdentifierStepCount']/@startDate"),
              (std::vector<std::string>{"2018-12-15 07:12:50 +0100"}));
    EXPECT_EQ(main.values("/ZeroruZata/Record[1]/@sourceName"), (std::vector<std::string>{"Fit \"&<Co>\""}));
    // The parsed value above would look right for more than one way of escaping, so the raw text
    // is searched as well for the exact entities used for quotes, ampersand and angle brackets.
    EXPECT_NE(slurp(manager->filePath()).find("sourceName=\"Fit &quot;&amp;&lt;Co&gt;&quot;\""), std::string::npos);
    // Private keys never appear.
    EXPECT_EQ(main.values("//Record[@type='XJQuantityTypeIdentifierHeartRate']/MetadataEntry/@key"),
              (std::vector<std::string>{"XJDeviceSerial"}));
    EXPECT_EQ(main.values("//Record[@type='XJQuantityTypeIdentifierHeartRate']/MetadataEntry/@value"), (std::vector<std::string>{"A<1>"}));
    EXPECT_EQ(main.values("/ZeroruZata/Me/@XJCharacteristicTypeIdentifierDateOfBirth"), (std::vector<std::string>{"1980-04-02"}));
    EXPECT_EQ(main.values("/ZeroruZata/Me/@XJCharacteristicTypeIdentifierBloodType"), (std::vector<std::string>{"XJBloodTypeOPositive"}));

    // The workout: minutes in the 16-digit rendering, distance 0 in the user's unit, events and the route.
    EXPECT_EQ(main.values("/ZeroruZata/Workout/@workoutActivityType"), (std::vector<std::string>{"Walking"}));
    EXPECT_EQ(main.values("/ZeroruZata/Workout/@duration"), (std::vector<std::string>{"20.575"}));
    EXPECT_EQ(main.values("/ZeroruZata/Workout/@durationUnit"), (std::vector<std::string>{"min"}));
    EXPECT_EQ(main.values("/ZeroruZata/Workout/@totalDistance"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(main.values("/ZeroruZata/Workout/WorkoutEvent/@type"),
              (std::vector<std::string>{"XJWorkoutEventTypeLap", "XJWorkoutEventTypePauseOrResumeRequest"}));
    // One value for two events: the lap has no length and gets no duration attribute, which the
    // DTD allows because it is marked implied.
    EXPECT_EQ(main.values("/ZeroruZata/Workout/WorkoutEvent/@duration"), (std::vector<std::string>{"0.5"}));
    EXPECT_EQ(main.values("/ZeroruZata/Workout/WorkoutRoute/Location/@longitude"), (std::vector<std::string>{"-122.031"}));
    for (const auto& [attribute, value] : std::vector<std::pair<std::string, std::string>>{
             {"horizontalAccuracy", "4.5"}, {"verticalAccuracy", "3"}, {"course", "90"}, {"speed", "2.5"}})
        EXPECT_EQ(main.values("/ZeroruZata/Workout/WorkoutRoute/Location/@" + attribute), (std::vector<std::string>{value})) << attribute;
    // The version the source wrote with, where it gave one.
    for (const char* path : {"/ZeroruZata/Workout/@sourceVersion", "/ZeroruZata/Workout/WorkoutRoute/@sourceVersion",
                             "/ZeroruZata/Record[@type='XJQuantityTypeIdentifierStepCount']/@sourceVersion",
                             "/ZeroruZata/Record[@type='XJCategoryTypeIdentifierMenstrualFlow']/@sourceVersion"})
        EXPECT_EQ(main.values(path), (std::vector<std::string>{"10.2"})) << path;
    EXPECT_TRUE(main.values("//Record[@type='XJQuantityTypeIdentifierHeartRate']/@sourceVersion").empty());
    // Variability: the readings of its series (two beat-to-beat readings), and none without one.
    EXPECT_EQ(main.names("//Record[@type='XJQuantityTypeIdentifierHeartRateVariabilitySDNN'][1]/HeartRateVariabilityMetadataList/*").size(), 2u);
    EXPECT_EQ(main.values("//Record[@type='XJQuantityTypeIdentifierHeartRateVariabilitySDNN'][1]/HeartRateVariabilityMetadataList/"
                          "InstantaneousBeatsPerMinute/@bpm"),
              (std::vector<std::string>{"60", "120"}));
    EXPECT_TRUE(main.names("//Record[@type='XJQuantityTypeIdentifierHeartRateVariabilitySDNN'][2]/*").empty());

    // The CDA document: one Results section then one Vital Signs section, each holding only its organizers.
    Doc cda(manager->CDAFilePath());
    ASSERT_TRUE(cda.ok());
    EXPECT_EQ(cda.values("//cda:section/cda:title"), (std::vector<std::string>{"Results", "Vital Signs"}));
    // Glucose and water are the two samples that land in Results. The steps, categories, workout
    // and variability samples have no observation in the document, which the count of three
    // identifiers further down confirms.
    EXPECT_EQ(cda.values("//cda:section[cda:title='Results']//cda:observation/cda:code/@code"),
              (std::vector<std::string>{"365812005", "251853006"}));
    EXPECT_EQ(cda.values("//cda:section[cda:title='Results']//cda:observation/cda:code/@codeSystemName"),
              (std::vector<std::string>{"SNOMED CT", "SNOMED CT"}));
    EXPECT_EQ(cda.values("//cda:section[cda:title='Vital Signs']/cda:entry/cda:organizer/@classCode"), (std::vector<std::string>{"CLUSTER"}));
    EXPECT_EQ(cda.values("//cda:section[cda:title='Vital Signs']//cda:observation/cda:code/@code"), (std::vector<std::string>{"8867-4"}));
    EXPECT_EQ(cda.values("//cda:section[cda:title='Vital Signs']//cda:observation/cda:code/@codeSystem"),
              (std::vector<std::string>{"2.16.840.1.113883.6.1"}));
    EXPECT_EQ(cda.values("//cda:section[cda:title='Results']//cda:observation/cda:value/@value")[0], "98.6");
    // The CDA document uses the compact date form, without separators or a space before the
    // offset, for the same moment and the same fixed offset as in the main document.
    EXPECT_EQ(cda.values("//cda:organizer[@classCode='CLUSTER']/cda:effectiveTime/cda:low/@value"),
              (std::vector<std::string>{"20181215071250+0100"}));
    EXPECT_EQ(cda.values("//cda:observation/cda:id/@root"),
              (std::vector<std::string>(3, "c6f88321-67ad-11db-bd13-0800200c9a66")));
    EXPECT_EQ(cda.values("//cda:observation/cda:text/cda:metadataEntry/cda:key"), (std::vector<std::string>{"XJDeviceSerial"}));
    EXPECT_EQ(cda.values("//cda:patient/cda:name"), (std::vector<std::string>{"Mira Tolland"}));
    EXPECT_EQ(cda.values("//cda:administrativeGenderCode/@code"), (std::vector<std::string>{"F"}));
    EXPECT_EQ(cda.values("//cda:birthTime/@value"), (std::vector<std::string>{"19800402"}));
    // Entries belong inside a section. One directly under the root would mean that an organizer
    // was written before its section was opened or after it was closed.
    EXPECT_TRUE(cda.names("/cda:ClinicalDocument/cda:entry").empty());
}

TEST_F(QVExportManagerTest, QuantityTypesAreReadInBatchesOfTwoThousandWithAnEmptyLastQueryAtMultiples) {
    struct Case {
        int64_t count;
        size_t queries;
    };
    // Reading goes on until a query returns nothing, so a short batch doesn't end it. 4001 samples
    // take 2000 + 2000 + 1 and then an empty query, four in all; 2000 take one full and one empty
    // query; an empty type takes just the one.
    for (auto [count, queries] : {Case{2000, 2}, Case{4001, 4}, Case{1, 2}, Case{0, 1}}) {
        T::resetDatabase();
        T::addSyntheticQuantitySeries(XJQuantityTypeIdentifierStepCount, count, KQDate(kDay), 60, 3, XJUnit::countUnit());
        // The log is counted per case, so lines from the previous run must be gone before this one
        // starts. The counting matches the manager's log text, so rewording that line means
        // changing the tests as well.
        log().clear();
        auto result = run();
        ASSERT_TRUE(result->url) << count;
        EXPECT_EQ(log().count("Querying for XJQuantityTypeIdentifierStepCount starting with anchor"), queries) << count;
        Doc main(manager->filePath());
        EXPECT_EQ(main.values("/ZeroruZata/Record/@value").size(), size_t(count));
        // A type outside the CDA classes opens no organizer.
        Doc cda(manager->CDAFilePath());
        EXPECT_TRUE(cda.names("//cda:entry").empty());
        // A successful run leaves its folder and archive in place, so they are removed here before
        // the next case exports again.
        manager->cleanupExportFilesWithError(nullptr);
    }
}

TEST_F(QVExportManagerTest, ReadingWaitsOnceTenThousandSamplesWaitToBeWritten) {
    // Blood glucose is the first type read, before anything waits for the writer.
    T::addSyntheticQuantitySeries(XJQuantityTypeIdentifierBloodGlucose, 14000, KQDate(kDay), 60, 90, XJUnit::unitFromString("mg/dL"));
    // With the writer stopped before the run starts, batches that are read pile up unwritten,
    // which makes the limit on waiting samples visible. The run can't finish in this state, so the
    // test waits for things to go quiet rather than for the completion.
    manager->outputSerialQueue()->suspend();
    log().clear();
    auto result = start();
    runUntilQuiet(5);
    // Five batches are queued, then the reading waits for the writer.
    EXPECT_EQ(log().count("Querying for XJQuantityTypeIdentifierBloodGlucose starting with anchor"), 5u);
    EXPECT_EQ(result->calls, 0);
    manager->outputSerialQueue()->resume();
    runUntilIdle();
    ASSERT_EQ(result->calls, 1);
    EXPECT_TRUE(result->url);
    // The whole read takes eight queries: 14000 samples are seven batches of 2000, plus the empty
    // one that ends the type. Five were made while the writer was stopped, 5 * 2000 being the
    // 10000 limit, and the other three follow once it catches up.
    EXPECT_EQ(log().count("Querying for XJQuantityTypeIdentifierBloodGlucose starting with anchor"), 8u);
}

TEST_F(QVExportManagerTest, OnlyRegularVisibleFilesAreArchivedUnderTheFolderName) {
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    auto result = start();
    runUntilIdle();
    // Up to the stored documents' query: the documents are closed and the folder complete.
    for (int i = 0; i < 400 && result->calls == 0; ++i) {
        // Queries are released one step at a time until the most recent one is the document query,
        // which then stays held. That leaves the run paused before the archive is finished, with
        // the folder on disk ready for extra files. The bound of 400 keeps a run that doesn't get
        // there from looping forever.
        auto runs = T::queriesRun();
        if (!runs.empty() && runs.back() == "XJDocumentQuery") break;
        T::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
    }
    // Two hidden files, one at the top and one in a subfolder, a symbolic link and a visible file
    // in a nested folder. The last is the one that must reach the archive, with its subfolder in
    // the entry name.
    writeFile(manager->exportPath() + "/.hidden", "x");
    writeFile(manager->exportPath() + "/documents/.also-hidden", "x");
    writeFile(manager->medicalRecordsPath() + "/nested/deep.json", "{}");
    ::symlink("/etc/passwd", (manager->exportPath() + "/link").c_str());
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    // Switching to answering at once applies to new queries, while those already held still wait
    // to be released. The loop empties them until none is left and the run can end.
    while (T::heldCount(XJStoreCall::Query) > 0) {
        T::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
    }
    ASSERT_TRUE(result->url);
    auto entries = zipEntries(manager->archivePath());
    std::sort(entries.begin(), entries.end());
    const std::string folder = folderName();
    EXPECT_EQ(entries, (std::vector<std::string>{folder + "/clinical-records/nested/deep.json", folder + "/export.xml",
                                                 folder + "/export_cda.xml"}));
}

TEST_F(QVExportManagerTest, ARequestDuringARunIsAnsweredAtOnceWithTheInProgressErrorAndTheRunGoesOn) {
    T::addObjects({quantity(XJQuantityTypeIdentifierStepCount, 10, "count", kDay)});
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    auto first = start();
    runUntilIdle();
    EXPECT_TRUE(manager->exportInProgress());
    // The screen's idle timer is off for as long as a run is in progress and must be on again once
    // it has ended, which is checked after the held queries have been let go.
    EXPECT_TRUE(UXApplication::sharedApplication()->isIdleTimerDisabled());
    // The first run is still waiting on its held query, so this second request has to be answered
    // by itself. It gets the error without waiting for that run, and the first run's own
    // completion is left uncalled until the end.
    auto second = start();
    runUntilIdle();
    ASSERT_EQ(second->calls, 1);
    EXPECT_FALSE(second->url);
    ASSERT_TRUE(second->error);
    EXPECT_EQ(second->error->domain(), "HealthExport");
    EXPECT_EQ(second->error->code(), 101);
    EXPECT_EQ(second->error->localizedDescription(), "Export already in progress");
    EXPECT_FALSE(second->onMainThread);
    // A cancel while nothing runs changes nothing; the held run still finishes with its archive.
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    while (T::heldCount(XJStoreCall::Query) > 0) {
        T::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
    }
    EXPECT_EQ(first->calls, 1);
    EXPECT_TRUE(first->url);
    EXPECT_FALSE(manager->exportInProgress());
    EXPECT_FALSE(UXApplication::sharedApplication()->isIdleTimerDisabled());
    // Cancelling after the run has ended must not mark the manager as failed.
    manager->cancelCurrentExport();
    EXPECT_FALSE(manager->exportFailed());
}

TEST_F(QVExportManagerTest, ACancelStillClosesTheDocumentsThenRemovesFolderAndArchiveAndAnswersNeither) {
    T::addSyntheticQuantitySeries(XJQuantityTypeIdentifierStepCount, 5000, KQDate(kDay), 60, 3, XJUnit::countUnit());
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    auto result = start();
    runUntilIdle();
    // Date ranges, then the first batches of steps.
    for (int i = 0; i < 3 && T::heldCount(XJStoreCall::Query) > 0; ++i) {
        T::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
    }
    // The cancel arrives while a query is still held. That query is let go afterwards, so the run
    // has to notice the cancel when an answer comes in and then work through its closing steps.
    manager->cancelCurrentExport();
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    while (T::heldCount(XJStoreCall::Query) > 0) {
        T::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
    }
    ASSERT_EQ(result->calls, 1);
    EXPECT_FALSE(result->url);
    EXPECT_FALSE(result->error);
    // Uncancelled, 5000 steps would take four queries: 2000, 2000, 1000 and the empty one. Fewer
    // than three shows that the reading stopped early instead of the result merely being thrown
    // away at the end.
    EXPECT_LT(log().count("Querying for XJQuantityTypeIdentifierStepCount starting with anchor"), 3u);
    // The document copies were still asked for.
    auto runs = T::queriesRun();
    EXPECT_NE(std::find(runs.begin(), runs.end(), "XJDocumentQuery"), runs.end());
    auto files = KQFileManager::defaultManager();
    EXPECT_FALSE(files->fileExistsAtPath(manager->exportPath()));
    EXPECT_FALSE(files->fileExistsAtPath(manager->archivePath()));
    EXPECT_FALSE(manager->exportInProgress());
}

TEST_F(QVExportManagerTest, FailuresEndWithoutAnArchiveAndLogTheirLine) {
    struct Case {
        const char* name;
        // Scripts the failure for one case and is called after the store has been seeded, right
        // before the run, so that the failure strikes the export and not the preparation. The line
        // is the log text by which that failure is recognised.
        std::function<void()> arrange;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"date ranges", [] { T::failNext(XJStoreCall::Query, KQError::make("com.kq.test", 1)); },
         "Failed to retrieve date ranges during export:"},
        {"properties", [] { XJExportSupportTesting::failNextExportedProperties(KQError::make("com.kq.test", 2)); },
         "Unable to export properties for medical record"},
    };
    for (const auto& c : cases) {
        T::resetDatabase();
        T::addSource(source);
        // The condition record is there for the second case, whose failure occurs when a medical
        // record's properties are asked for. In the first case the run already fails at its first
        // query, the one for the date ranges.
        T::addObjects({XJConditionRecord::make(XJHealthRecordsStoreTesting::recordFields(XJHealthRecordsStoreTesting::day(2018, 12, 1)), {})});
        c.arrange();
        log().clear();
        auto result = run();
        EXPECT_EQ(result->calls, 1) << c.name;
        EXPECT_FALSE(result->url) << c.name;
        // A run that fails midway reports neither url nor error, the same answer as a cancel; the
        // log line is what tells the cases apart.
        EXPECT_FALSE(result->error) << c.name;
        EXPECT_TRUE(log().contains(c.line)) << c.name;
        EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(manager->archivePath())) << c.name;
    }
}

TEST_F(QVExportManagerTest, AWriteThatFailsLikeAFullDiskFailsTheRunAndLogsOnce) {
    T::addSyntheticQuantitySeries(XJQuantityTypeIdentifierStepCount, 20000, KQDate(kDay), 60, 3, XJUnit::countUnit());
    // Files may grow to 256 KB only: the main document's writes then fail as on a full disk.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error code instead, and that is the path the export
    // has to handle.
    auto handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Lowers the soft limit and keeps the hard one, so the old value can be put back without
    // privileges. The limit holds for the whole process, so it and the signal handler are restored
    // right after the run, before an assertion can leave the test.
    small.rlim_cur = 256 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto result = run();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, handler);
    ASSERT_EQ(result->calls, 1);
    EXPECT_FALSE(result->url);
    // Many more elements follow the first write that fails, yet the log must hold a single line
    // for it.
    EXPECT_EQ(log().count("Writing the export documents failed"), 1u);
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(manager->archivePath()));
}

TEST_F(QVExportManagerTest, AFailedQuantityQueryFailsTheRun) {
    T::addObjects({quantity(XJQuantityTypeIdentifierBloodGlucose, 98, "mg/dL", kDay)});
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    auto result = start();
    runUntilIdle();
    // The date ranges are held; the next query is the first type's.
    T::failNext(XJStoreCall::Query, KQError::make("com.kq.test", 3));
    T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    T::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    ASSERT_EQ(result->calls, 1);
    EXPECT_FALSE(result->url);
    EXPECT_TRUE(log().contains("failed during export attempt"));
    // Exactly one query for the type: after its failure the run neither retries nor goes on to
    // another batch of it.
    EXPECT_EQ(log().count("Querying for XJQuantityTypeIdentifierBloodGlucose"), 1u);
}

// Sample queries after the activity summaries: the variability one, then the eleven record types.
TEST_F(QVExportManagerTest, ALateQueryFailureFailsTheRunWithItsLine) {
    struct Case {
        // With one sample query run, the variability one is held and the scripted failure falls on
        // the first record type. With twelve, the variability query and the eleven record types
        // have run, so the failure falls on the document query.
        size_t sampleQueriesBefore;  // held when the failure is scripted
        const char* line;
    };
    for (auto [before, line] : {Case{1, "Medical type query failed for type"}, Case{12, "Query for health record documents failed"}}) {
        T::resetDatabase();
        log().clear();
        T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
        auto result = start();
        runUntilIdle();
        // Searches from the back for the last activity summary query and counts the sample queries
        // made after it, so that those from the earlier passes don't count. Until the summaries
        // have been asked for, the answer is 0.
        auto lateSampleQueries = [] {
            auto runs = T::queriesRun();
            auto summaries = std::find(runs.rbegin(), runs.rend(), "XJActivitySummaryQuery");
            if (summaries == runs.rend()) return size_t(0);
            return size_t(std::count(runs.rbegin(), summaries, "XJSampleQuery"));
        };
        for (int i = 0; i < 400 && lateSampleQueries() < before && result->calls == 0; ++i) {
            T::releaseHeld(XJStoreCall::Query);
            runUntilIdle();
        }
        // Makes sure the run is paused at the intended query. Without this, a change in the order
        // of queries would let the failure hit a different one and the expected log line would be
        // blamed.
        ASSERT_EQ(lateSampleQueries(), before) << line;
        // The held query has already been accepted, so the scripted failure applies to the one
        // that follows it. The loop below then lets the held one go.
        T::failNext(XJStoreCall::Query, KQError::make("com.kq.test", 4));
        T::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
        while (T::heldCount(XJStoreCall::Query) > 0) {
            T::releaseHeld(XJStoreCall::Query);
            runUntilIdle();
        }
        ASSERT_EQ(result->calls, 1) << line;
        EXPECT_FALSE(result->url) << line;
        EXPECT_TRUE(log().contains(line)) << line;
        EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(manager->exportPath())) << line;
    }
}

TEST_F(QVExportManagerTest, UncreatableFilesAnswerTheHealthExportError100) {
    manager->cleanupExportFilesWithError(nullptr);
    // A plain file stands where the folder for the export should be, so nothing can be created
    // beneath it and the run fails before it reads any health data.
    writeFile("/var/owner/Documents", "not a folder");
    auto result = run();
    ASSERT_EQ(result->calls, 1);
    EXPECT_FALSE(result->url);
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->domain(), "HealthExport");
    // Code 100 stands for files that could not be created, against 101 for a request made during a
    // run. Both come with the completion, unlike failures later in a run, which are told by the
    // log alone.
    EXPECT_EQ(result->error->code(), 100);
    EXPECT_EQ(result->error->localizedDescription(), "Export file(s) could not be created.");
    EXPECT_TRUE(log().contains("File(s) not created:"));
    // The early failure must clear the in-progress state too, otherwise later requests would be
    // refused as if a run were still going on.
    EXPECT_FALSE(manager->exportInProgress());
}

// The uneven spacing and the line break are deliberate: writing the JSON out again from a parsed
// form would normalise them, so the byte comparison shows that the stored text is copied as it is.
const std::string kConditionJSON = "{ \"resourceType\" : \"Condition\",\n  \"id\":\"c-1\" }";

// Stores a condition record together with the full set of properties the export asks for, filed
// under the record's UUID. The record is returned because its UUID is part of the exported file's
// name.
std::shared_ptr<const XJConditionRecord> addConditionRecord() {
    auto record = XJConditionRecord::make(XJHealthRecordsStoreTesting::recordFields(XJHealthRecordsStoreTesting::day(2018, 12, 1)), {});
    XJExportSupportTesting::seedExportedProperties(
        record->UUID(), KQDictionary{{XJMedicalRecordExportedResourceTypeKey, "Condition"},
                                     {XJMedicalRecordExportedResourceIdentifierKey, "c-1"},
                                     {XJMedicalRecordExportedSourceURLKey, "https://fhir.example.org/Condition/c-1"},
                                     {XJMedicalRecordExportedReceivedDateKey, KQValue(KQDate(kDay))},
                                     {XJMedicalRecordExportedFHIRVersionKey, "1.0.2"},
                                     {XJMedicalRecordExportedJSONStringKey, kConditionJSON}});
    T::addObjects({record});
    return record;
}

TEST_F(QVExportManagerTest, HealthRecordsBecomeTheStoresJSONBytesWithAClinicalRecordEntry) {
    auto record = addConditionRecord();
    const std::string& json = kConditionJSON;
    auto result = run();
    ASSERT_TRUE(result->url);
    expectValid(manager->filePath());
    std::string fileName = "Condition-" + record->UUID().UUIDString() + ".json";
    std::string path = manager->medicalRecordsPath() + "/" + fileName;
    EXPECT_EQ(slurp(path), json);
    // Parses the file as well, to tie its name to its content: the name's prefix has to be the
    // resource type given inside the JSON, followed by a hyphen.
    auto parsed = nlohmann::json::parse(slurp(path));
    EXPECT_EQ(fileName.rfind(parsed["resourceType"].get<std::string>() + "-", 0), 0u);
    Doc main(manager->filePath());
    // The path in the document starts with a slash at the records folder, relative to the export
    // folder, so it stays right wherever the archive is unpacked.
    EXPECT_EQ(main.values("/ZeroruZata/ClinicalRecord/@resourceFilePath"), (std::vector<std::string>{"/clinical-records/" + fileName}));
    EXPECT_EQ(main.values("/ZeroruZata/ClinicalRecord/@receivedDate"), (std::vector<std::string>{"2018-12-15 07:12:50 +0100"}));
    EXPECT_EQ(main.values("/ZeroruZata/ClinicalRecord/@sourceURL"), (std::vector<std::string>{"https://fhir.example.org/Condition/c-1"}));
    auto entries = zipEntries(manager->archivePath());
    EXPECT_NE(std::find(entries.begin(), entries.end(), folderName() + "/clinical-records/" + fileName), entries.end());
}

TEST_F(QVExportManagerTest, ARecordFolderWhoseNameHoldsTheExportFoldersNameKeepsItInTheFilePath) {
    writeFile("/Names.bundle/en.lang/Quillmere-Localizable.strings",
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>EXPORT_DATA_DIRECTORY</key><string>export</string>\n"
                          "<key>EXPORT_DATA_CR_DIRECTORY</key><string>records-export</string>\n</dict>\n</plist>\n"));
    KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Names.bundle"));
    // The manager from SetUp was made before the bundle with the new folder names was installed,
    // so another one is made here. The assertion that follows confirms that both names took
    // effect; otherwise the rest would test the ordinary folders.
    manager = QVExportManager::initWithProfile(profile);
    ASSERT_EQ(manager->medicalRecordsPath(), manager->exportPath() + "/records-export");
    auto record = addConditionRecord();
    ASSERT_TRUE(run()->url);
    // The path after the record folder, not after the last "export" in the full path.
    Doc main(manager->filePath());
    // A full path here contains "export" twice, once as the export folder and once at the end of
    // "records-export". Cutting after the last one would leave just the file name and lose the
    // records folder.
    EXPECT_EQ(main.values("/ZeroruZata/ClinicalRecord/@resourceFilePath"),
              (std::vector<std::string>{"/records-export/Condition-" + record->UUID().UUIDString() + ".json"}));
    // The main bundle is shared by the whole process, so it is reset for the tests that come
    // after.
    KQBundle::setMainBundle(nullptr);
}

TEST_F(QVExportManagerTest, ARecordWithAMissingOrUnsafePropertyFailsTheExport) {
    for (const char* type : {"", "../../escape", "Observation"}) {
        T::resetDatabase();
        XJExportSupportTesting::reset();
        auto record = XJConditionRecord::make(XJHealthRecordsStoreTesting::recordFields(XJHealthRecordsStoreTesting::day(2018, 12, 1)), {});
        KQDictionary properties{{XJMedicalRecordExportedResourceTypeKey, type},
                                {XJMedicalRecordExportedResourceIdentifierKey, "c-1"},
                                {XJMedicalRecordExportedSourceURLKey, ""},
                                {XJMedicalRecordExportedReceivedDateKey, KQValue(KQDate(kDay))},
                                {XJMedicalRecordExportedJSONStringKey, "{}"}};
        // The last case lacks only the FHIR version.
        if (std::string(type) != "Observation") properties.set(XJMedicalRecordExportedFHIRVersionKey, "1.0.2");
        XJExportSupportTesting::seedExportedProperties(record->UUID(), properties);
        // A second record with no seeded properties stands beside the first. The zero count below
        // shows that the run ended over incomplete properties, without a property request itself
        // being reported as failed.
        T::addObjects({record, XJConditionRecord::make(XJHealthRecordsStoreTesting::recordFields(XJHealthRecordsStoreTesting::day(2018, 12, 2)), {})});
        log().clear();
        auto result = run();
        EXPECT_FALSE(result->url) << type;
        EXPECT_TRUE(log().contains("Did not export all expected properties for medical record")) << type;
        EXPECT_EQ(log().count("Unable to export properties"), 0u);
        EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(manager->exportPath())) << type;
        // Where a resource type of "../../escape" would lead if used unchecked in a file name: up
        // from the records folder and the export folder into the documents folder. The file must
        // not be there.
        EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(manager->documentsPath() + "/escape-" + record->UUID().UUIDString() +
                                                                        ".json"));
    }
}

TEST_F(QVExportManagerTest, StoredDocumentsAreCopiedByEndDayWithCountersAndTheArchiveMatchesTheFolder) {
    const std::string xml =
        "<?xml version=\"1.0\"?><ClinicalDocument xmlns=\"urn:hl7-org:v3\"><title>Visit</title><component><structuredBody><component>"
        "<section><templateId root=\"2.16.840.1.113883.10.20.22.2.6.1\"/></section></component></structuredBody></component>"
        "</ClinicalDocument>";
    std::vector<XJObjectRef> documents;
    for (int i = 0; i < 3; ++i) {
        KQErrorRef error;
        // Each copy gets `i` trailing spaces and ends `i` seconds later on the same day, so the
        // three share a date in their names but differ in content. That lets the assertions tell
        // which document received which counter.
        auto sample = XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(KQDataWithString(xml + std::string(size_t(i), ' ')),
                                                                                             KQDate(kDay), KQDate(kDay + i), {}, &error);
        ASSERT_TRUE(sample) << (error ? error->localizedDescription() : "");
        documents.push_back(sample);
    }
    T::addObjects(documents);
    auto result = run();
    ASSERT_TRUE(result->url);
    std::string copies = manager->exportPath() + "/documents/";
    // The first document of a day gets the bare date, and later ones get _01 and _02 in order of
    // their end time, so documents ending on one day don't overwrite each other.
    EXPECT_EQ(slurp(copies + "cda_20181215.xml"), xml);
    EXPECT_EQ(slurp(copies + "cda_20181215_01.xml"), xml + " ");
    EXPECT_EQ(slurp(copies + "cda_20181215_02.xml"), xml + "  ");

    std::string folder = folderName();
    std::vector<std::string> expected = {folder + "/documents/cda_20181215.xml", folder + "/documents/cda_20181215_01.xml",
                                         folder + "/documents/cda_20181215_02.xml", folder + "/export.xml", folder + "/export_cda.xml"};
    auto entries = zipEntries(manager->archivePath());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
#ifdef QV_UNZIP
    int status = 0;
    std::string test = shell(std::string(QV_UNZIP) + " -t '" + manager->archivePath() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << test;
    // This option lists bare entry names, one per line, which gives a reading of the archive
    // independent of libzip to compare with the same expected list.
    std::string list = shell(std::string(QV_UNZIP) + " -Z1 '" + manager->archivePath() + "'");
    std::vector<std::string> listed;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    // Extracting gives the folder back, byte for byte.
    std::string into = root() + "/unzipped";
    KQFileManager::defaultManager()->createDirectoryAtPath(into, true, {});
    shell(std::string(QV_UNZIP) + " -q '" + manager->archivePath() + "' -d '" + into + "'");
    // Entry names begin with the export folder's name, and that folder lies directly in the
    // documents folder. The same relative path therefore finds the unpacked file on one side and
    // the original on the other.
    for (const auto& entry : expected)
        EXPECT_EQ(slurp(into + "/" + entry), slurp(manager->documentsPath() + "/" + entry)) << entry;
#endif
}

// Samples between a batch's first and last go to the documents as text laid
// out by hand; they must be the bytes the text writer writes for the first.
TEST_F(QVExportManagerTest, ElementsBetweenABatchsFirstAndLastAreTheTextWritersOwnBytes) {
    auto plain = XJSource::initWithNameBundleIdentifierIsApplication("Phone", "com.example.phone", true);
    T::addSource(plain);
    auto device = XJDevice::initWithProperties({"Band", "Maker", "B1"});
    struct Case {
        const char* name;
        const char* type;
        const char* unit;
        double value;
        XJObject::Common common;
    };
    // The rows cover what changes an element's text: a missing version, fractions, large negative
    // values, metadata with and without characters to escape, a private key, a device, and a
    // source name that needs escaping.
    const Case cases[] = {
        {"steps, plain", XJQuantityTypeIdentifierStepCount, "count", 72, {nullptr, {}, plain, std::nullopt, "10.2"}},
        {"no version, a fraction", XJQuantityTypeIdentifierStepCount, "count", 72.25, {nullptr, {}, plain, std::nullopt, ""}},
        {"large and negative", "XJQuantityTypeIdentifierDietaryWater", "mL", -1234567.5, {nullptr, {}, plain, std::nullopt, "1"}},
        {"metadata", XJQuantityTypeIdentifierHeartRate, "count/min", 61,
         {nullptr, {{"XJMetadataKeyIndoor", "yes"}, {"_XJPrivateSecret", "no"}}, plain, std::nullopt, "2"}},
        {"escaped metadata", XJQuantityTypeIdentifierHeartRate, "count/min", 61,
         {nullptr, {{"XJDeviceSerial", "A<1>"}}, plain, std::nullopt, "2"}},
        {"a device", XJQuantityTypeIdentifierHeartRate, "count/min", 0, {device, {{"XJMetadataKeyIndoor", "yes"}}, plain, std::nullopt, "3"}},
        {"a result, escaped source", XJQuantityTypeIdentifierBloodGlucose, "mg/dL", 98.6, common()},
    };
    for (const auto& c : cases) {
        T::resetDatabase();
        T::addSource(plain);
        T::addSource(source);
        // Four identical samples make one batch: the first and last pass through the text writer
        // and the two between are laid out by hand. As the samples are equal, any difference
        // between the elements comes from the way they were written.
        std::vector<XJObjectRef> samples;
        for (int i = 0; i < 4; ++i)
            samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                XJQuantityType::quantityTypeForIdentifier(c.type), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(c.unit), c.value),
                KQDate(kDay), KQDate(kDay + 60), c.common));
        T::addObjects(samples);
        auto result = run();
        ASSERT_TRUE(result->url) << c.name;
        // Pieces run up to the next element, so the whitespace in between is compared too. The
        // fourth piece reaches to the end of the document and can't equal the first, so it is
        // counted but not compared.
        auto records = piecesFrom(slurp(manager->filePath()), "<Record ");
        ASSERT_EQ(records.size(), 4u) << c.name;
        EXPECT_EQ(records[1], records[0]) << c.name;
        EXPECT_EQ(records[2], records[0]) << c.name;
        bool inCDA = QVExportCDAClassOfType(XJQuantityType::quantityTypeForIdentifier(c.type)->code()) != 2;
        auto entries = piecesFrom(slurp(manager->CDAFilePath()), "<observation ");
        ASSERT_EQ(entries.size(), inCDA ? 4u : 0u) << c.name;
        if (inCDA) {
            EXPECT_EQ(entries[1], entries[0]) << c.name;
            EXPECT_EQ(entries[2], entries[0]) << c.name;
        }
        expectValid(manager->filePath());
        manager->cleanupExportFilesWithError(nullptr);
    }
}

// A run of samples laid out by hand shares one layout while only value and
// dates change, and makes another when the source or version does: each
// such Record and CDA entry is the one the text writer writes for that
// sample as the first or last of a batch.
TEST_F(QVExportManagerTest, ElementsBetweenThatDifferInValueDatesOrSourceAreTheTextWritersOwnBytes) {
    auto phone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", "com.example.phone", true);
    auto band = XJSource::initWithNameBundleIdentifierIsApplication("Band", "com.example.band", true);
    // What varies within the batch; type, unit, length and the absence of metadata stay the same
    // for all samples.
    struct Sample {
        double value, at;
        XJSourceRef source;
        const char* version;
    };
    // Alike but for value and dates (one a day later), then another source, then another version.
    const std::vector<Sample> samples = {{61, kDay, phone, "1"}, {72.5, kDay + 3661, phone, "1"}, {180, kDay + 86400, phone, "1"},
                                         {61, kDay, band, "1"},   {61, kDay, band, "2"}};
    auto made = [](const Sample& s) -> XJObjectRef {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), s.value), KQDate(s.at), KQDate(s.at + 59),
            {nullptr, {}, s.source, std::nullopt, s.version});
    };
    // Exports the given samples from a freshly reset store and returns their Record and
    // observation elements as text. It serves both for one sample alone and for the full batch, so
    // the two sides of the comparison are produced the same way.
    auto elements = [&](const std::vector<Sample>& stored) {
        T::resetDatabase();
        T::addSource(phone);
        T::addSource(band);
        std::vector<XJObjectRef> objects;
        for (const auto& one : stored) objects.push_back(made(one));
        T::addObjects(objects);
        auto result = run();
        EXPECT_TRUE(result->url);
        // Each element alone, without what follows it.
        auto cut = [](std::vector<std::string> pieces, const std::string& end) {
            // Keeps a piece up to and including its end mark. Without this the last element of a
            // document would carry the rest of the file with it. The samples have no metadata, so
            // a Record closes itself and "/>" is its end.
            for (auto& piece : pieces) piece = piece.substr(0, piece.find(end) + end.size());
            return pieces;
        };
        auto records = cut(piecesFrom(slurp(manager->filePath()), "<Record "), "/>");
        auto entries = cut(piecesFrom(slurp(manager->CDAFilePath()), "<observation "), "</observation>");
        manager->cleanupExportFilesWithError(nullptr);
        return std::make_pair(records, entries);
    };
    // Alone, each is the first of its batch: the text writer's own.
    std::vector<std::pair<std::string, std::string>> own;
    for (const auto& one : samples) {
        auto [records, entries] = elements({one});
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(entries.size(), 1u);
        own.emplace_back(records[0], entries[0]);
    }
    // One extra sample goes in front and one behind, making seven, so that the five of interest
    // all lie between the batch's first and last. The one in front has another source and version
    // than the one after it, so a layout has to be made right at the start.
    std::vector<Sample> batch = {samples.back()};
    batch.insert(batch.end(), samples.begin(), samples.end());
    batch.push_back(samples.front());
    auto [records, entries] = elements(batch);
    ASSERT_EQ(records.size(), batch.size());
    ASSERT_EQ(entries.size(), batch.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Index i + 1 skips the extra sample in front. The comparison also relies on elements
        // coming out in the order the samples were stored, since the dates in the batch don't rise
        // steadily.
        EXPECT_EQ(records[i + 1], own[i].first) << i;
        EXPECT_EQ(entries[i + 1], own[i].second) << i;
    }
}

// Documents of many chunks, deflated side by side while they are written,
// are stored as deflated and unpack to the files byte for byte.
TEST_F(QVExportManagerTest, AnArchiveOfLargeDocumentsUnpacksToThemByteForByte) {
    // Heart rate is a type that goes into both documents, so both grow beyond the one-mebibyte
    // mark checked below.
    T::addSyntheticQuantitySeries(XJQuantityTypeIdentifierHeartRate, 12000, KQDate(kDay), 60, 64, XJUnit::unitFromString("count/min"));
    auto result = run();
    ASSERT_TRUE(result->url);
    for (const auto& path : {manager->filePath(), manager->CDAFilePath()}) {
        int method = -1;
        auto stored = zipRead(manager->archivePath(), folderName() + path.substr(path.rfind('/')), &method);
        ASSERT_TRUE(stored) << path;
        EXPECT_EQ(method, ZIP_CM_DEFLATE) << path;
        EXPECT_GT(stored->size(), size_t(1) << 20) << path;
        // Compares inside EXPECT_TRUE so that a mismatch reports the path instead of printing
        // megabytes of text.
        EXPECT_TRUE(*stored == slurp(path)) << path;
    }
}

// A copy that no longer matches its file (the file changed after it was
// closed) is not stored: the archive compresses the file as it is.
TEST_F(QVExportManagerTest, ADeflatedCopyIsStoredOnlyWhileItMatchesItsFile) {
    std::string text;
    // The values vary from line to line, so the compressor gets more than one repeated line to
    // work on, and they are the same in each test run.
    for (int i = 0; text.size() < 700 * 1024; ++i) text += "<Record value=\"" + std::to_string(i * 7919 % 100003) + "\"/>\n";
    for (bool changed : {false, true}) {
        const std::string path = root() + "/document.xml", archivePath = root() + "/document.zip";
        auto file = _XJDeflatedFile::initWithPath(path);
        ASSERT_TRUE(file);
        // Feeds the text in pieces of 4000 bytes with a shorter last one, here 179 full pieces and
        // a rest of about 800 bytes, so the writes don't line up with a single large block.
        for (size_t at = 0; at < text.size(); at += 4000) ASSERT_TRUE(file->write(text.data() + at, std::min<size_t>(4000, text.size() - at)));
        ASSERT_TRUE(file->close());
        EXPECT_TRUE(file->copyMatchesFile());
        // Appends through a separate stream after the file was closed, so the deflated copy knows
        // nothing of the added bytes. From then on copyMatchesFile() has to say no.
        if (changed) std::ofstream(path, std::ios::app) << "tail";
        EXPECT_EQ(file->copyMatchesFile(), !changed);
        auto archive = _XJArchiveCreator::initWithURLArchiveType(archivePath, 0);
        ASSERT_TRUE(archive);
        // The same file goes in twice, once offered with its deflated copy and once by path alone.
        // The second entry is the yardstick for the attributes compared below.
        archive->addDeflatedFileToArchivePathInArchive(file, "in/document.xml");
        archive->addFileToArchivePathInArchive(path, "in/again.xml");
        ASSERT_TRUE(archive->closeArchive());
        EXPECT_EQ(zipRead(archivePath, "in/document.xml"), changed ? text + "tail" : text) << changed;
        // The entry keeps what the file's own entry says of it (its mode, the compression).
        int error = 0;
        zip_t* read = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
        ASSERT_TRUE(read);
        zip_uint8_t system[2];
        zip_uint32_t attributes[2];
        for (zip_uint64_t i = 0; i < 2; ++i) zip_file_get_external_attributes(read, i, 0, &system[i], &attributes[i]);
        zip_close(read);
        EXPECT_EQ(system[0], system[1]);
        EXPECT_EQ(attributes[0], attributes[1]);
        // For entries made on Unix the upper 16 bits of the external attributes hold the file
        // mode. Shifting them down and masking the permission bits has to give 0600, the
        // owner-only mode of the file itself.
        EXPECT_EQ(attributes[0] >> 16 & 0777, 0600u);
    }
}

}  // namespace
