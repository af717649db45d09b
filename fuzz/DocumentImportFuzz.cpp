// What the health document import reads from a shared file: the first byte
// picks a zip archive (its entries read under a cap), XML read at tag paths,
// or a clinical document. No entry read is over its cap; a document that is
// taken keeps its bytes, and its summary is single-spaced text.

#include <filesystem>

#include "fuzz/KQFuzzTarget.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/kits/healthinterface/XJDocumentImportSupport.h"
#include "platform/stores/health/XJCDADocument.h"

namespace {

// Given to each entry read and used again to check the size that comes back: 65536 bytes pass,
// 65537 do not.
constexpr uint64_t kEntryCap = 64 * 1024;
// The paths cover an element's text, an attribute deep in the tree, an attribute of the root, and
// the root itself, which encloses the other matches.
constexpr const char* kRules[] = {"ClinicalDocument/title",
                                  "ClinicalDocument/component/structuredBody/component/section/templateId/@root",
                                  "ClinicalDocument/@classCode", "ClinicalDocument"};

// Empty text passes. "Ada Zed" passes too, while "Ada  Zed", a space at either end, or any tab or
// line break fails.
bool singleSpaced(const std::string& text) {
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return false;
    return text.find("  ") == std::string::npos && text.find_first_of("\t\r\n") == std::string::npos;
}

// The extractor takes a path, so the bytes go through a file. KQ_ROOT must be set by now, since
// std::string cannot be built from the null that getenv would give; the entry point calls
// kqFuzzUsePrivateRoot first.
void readZip(const KQData& bytes) {
    const std::string path = std::string(std::getenv("KQ_ROOT")) + "/shared.zip";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    if (auto extractor = _XJZipArchiveExtractor::initWithPathname(path)) {
        // Counts every entry the block is called for, including those whose data is refused, so
        // the limit is checked on the enumeration itself. The data must be asked for inside the
        // block, while its entry is current.
        size_t entries = 0;
        extractor->enumerateEntriesUsingBlock([&](const std::string&) {
            ++entries;
            if (auto data = extractor->getDataForCurrentEntryWithMaxSizeBytes(kEntryCap)) KQ_FUZZ_CHECK(data->size() <= kEntryCap);
        });
        KQ_FUZZ_CHECK(entries <= XJZipArchiveExtractorMaximumEntries);
        // Outside an enumeration there is no current entry.
        KQ_FUZZ_CHECK(!extractor->getDataForCurrentEntryWithMaxSizeBytes(kEntryCap));
    }
    // The error_code form does not throw on a filesystem error, such as a file that could not be
    // created.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void readXML(const KQData& bytes) {
    auto extractor = _XJXMLExtractor::init();
    for (const char* rule : kRules) extractor->addTagRuleForExtraction(rule);
    // A failed parse must leave nothing behind: each rule has to give empty data, even if its path
    // matched before the error. After a successful parse the results are not examined.
    const bool parsed = extractor->parseWithData(bytes);
    if (!parsed)
        for (const char* rule : kRules) KQ_FUZZ_CHECK(extractor->getDataForTagRule(rule).empty());
}

void readDocument(const KQData& bytes) {
    KQErrorRef error;
    auto sample = XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(bytes, KQDate(0), KQDate(0), {},
                                                                                        &error);
    // Exactly one of sample and error must come back. Having both, or neither, makes the two sides
    // differ.
    KQ_FUZZ_CHECK(!sample == bool(error));
    if (!sample) return;
    const auto& document = sample->document();
    KQ_FUZZ_CHECK(document && document->documentData() == bytes);
    for (const std::string* text : {&document->title(), &document->patientName(), &document->authorName(),
                                    &document->custodianName()})
        KQ_FUZZ_CHECK(singleSpaced(*text));
    // The summary still has a document object, but one without the bytes, and its title must match
    // the full sample's.
    auto summary = sample->sampleWithoutDocumentData();
    KQ_FUZZ_CHECK(summary->document() && !summary->document()->documentData() &&
                  summary->document()->title() == document->title());
}

}  // namespace

// The first byte modulo 3 picks the reader, so 7 goes to readXML. An empty input has to return
// before that byte is read; a single byte gives the chosen reader an empty body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqFuzzUsePrivateRoot();
    if (size == 0) return 0;
    const KQData bytes(data + 1, data + size);
    switch (data[0] % 3) {
        case 0: readZip(bytes); break;
        case 1: readXML(bytes); break;
        default: readDocument(bytes); break;
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // Needed here as well, because the seed folder below is built from KQ_ROOT and seeds may be
    // made before any input runs.
    kqFuzzUsePrivateRoot();
    // The title has two spaces on purpose: singleSpaced() holds for it only if the import
    // collapses them.
    const std::string cda =
        "<?xml version=\"1.0\"?><ClinicalDocument xmlns=\"urn:hl7-org:v3\" classCode=\"DOCCLIN\">"
        "<title>Visit  summary</title><recordTarget><patientRole><patient><name><given>Ada</given>"
        "<family>Zed</family></name></patient></patientRole></recordTarget><author><assignedAuthor>"
        "<representedOrganization><name>Clinic</name></representedOrganization></assignedAuthor></author>"
        "<component><structuredBody><component><section><templateId root=\"2.16.840.1\"/></section></component>"
        "</structuredBody></component></ClinicalDocument>";
    // The text comes from an entity declared in the document's own DOCTYPE, and goes to both the
    // XML and the document reader.
    const std::string declaresEntities = "<!DOCTYPE d [<!ENTITY a \"aaaa\">]><ClinicalDocument>&a;</ClinicalDocument>";
    // An empty given name once put two spaces into the patient's name.
    const std::string emptyPart = "<ClinicalDocument xmlns=\"urn:hl7-org:v3\"><recordTarget><patientRole><patient><name>"
                                  "<given>Ada</given><given></given><family>Zed</family></name></patient></patientRole>"
                                  "</recordTarget></ClinicalDocument>";
    std::vector<KQData> seeds{kqFuzzSeedChoosing(1, cda), kqFuzzSeedChoosing(2, cda),
                              kqFuzzSeedChoosing(1, declaresEntities), kqFuzzSeedChoosing(2, declaresEntities),
                              kqFuzzSeedChoosing(2, emptyPart)};
    // A shared archive holding the document and a picture beside it.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("KQ_ROOT")) / "seed-share";
    std::filesystem::create_directories(folder);
    for (const auto& [name, body] : {std::pair<const char*, std::string>{"record.xml", cda}, {"scan.png", "\x89PNG"}})
        if (FILE* f = std::fopen((folder / name).c_str(), "wb")) {
            std::fwrite(body.data(), 1, body.size(), f);
            std::fclose(f);
        }
    // Choice 0 leads to readZip. If the folder cannot be zipped, this seed is left out and the
    // others still stand.
    if (auto zip = KQZipArchive::zippedDataForPath(folder.string())) seeds.push_back(kqFuzzSeedChoosing(0, *zip));
    return seeds;
}
