/*
 * Reads zip entries through libzip and picks values out of XML through libxml2. On the zip side,
 * enumeration records the index of the entry it is on and the capped read uses that index, so
 * entries are read from inside the block. On the XML side, rules are added first, a parse then
 * runs them over the document and stores the values by rule, and lookups read that store once the
 * document tree is gone.
 */
#include "platform/kits/healthinterface/XJDocumentImportSupport.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <mutex>

#include "platform/diagnostics/KQAggregateCounters.h"

KQ_REGISTER_CLASS(_XJZipArchiveExtractor)
KQ_REGISTER_CLASS(_XJXMLExtractor)

std::shared_ptr<_XJZipArchiveExtractor> _XJZipArchiveExtractor::initWithPathname(const std::string& path) {
    int error = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return nullptr;
    auto extractor = std::shared_ptr<_XJZipArchiveExtractor>(new _XJZipArchiveExtractor());
    extractor->archive_ = archive;
    return extractor;
}

_XJZipArchiveExtractor::~_XJZipArchiveExtractor() {
    if (archive_) zip_discard(archive_);
}

void _XJZipArchiveExtractor::enumerateEntriesUsingBlock(const std::function<void(const std::string&)>& block) {
    if (!archive_) return;
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    // The count comes from the archive, so the fixed limit bounds the loop: with 5000 entries the
    // block sees indexes 0 to 4095.
    for (zip_int64_t i = 0; i < count && size_t(i) < XJZipArchiveExtractorMaximumEntries; ++i) {
        const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        current_ = i;
        // An entry without a readable name is still passed on, as an empty string, and can be read
        // like the others.
        block(name ? name : "");
    }
    // With no current entry, a read after the enumeration gives none and not the last entry's
    // bytes.
    current_ = -1;
}

std::optional<KQData> _XJZipArchiveExtractor::getDataForCurrentEntryWithMaxSizeBytes(uint64_t maxSizeBytes) {
    if (!archive_ || current_ < 0) return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(current_), 0);
    if (!file) return std::nullopt;
    KQData data;
    uint8_t buffer[16384];
    bool failed = false;
    for (;;) {
        zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        // The cap is counted here, never taken from the entry's stated size.
        if (data.size() + uint64_t(n) > maxSizeBytes) {
            // With a cap of 20000, a read of 16384 bytes fits, but 4000 more would make 20384 and
            // the whole entry is refused. An entry of exactly the cap passes.
            failed = true;
            break;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    zip_fclose(file);
    if (failed) return std::nullopt;
    return data;
}

std::shared_ptr<_XJXMLExtractor> _XJXMLExtractor::init() { return std::shared_ptr<_XJXMLExtractor>(new _XJXMLExtractor()); }

void _XJXMLExtractor::addTagRuleForExtraction(const std::string& rule) { rules_.push_back(rule); }

namespace {

// Empty parts are skipped, so "/a//b/" gives a and b, and an empty path gives no parts.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        if (slash > from) parts.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

std::string nameOf(const xmlNode* node) { return node->name ? reinterpret_cast<const char*>(node->name) : ""; }

// Here `depth` is the index of the part to look for below `node`; the parts before it are already
// matched. For "a/b/@id" the root a comes in with depth 1, each child b is entered with depth 2,
// and there the attribute id is read.
void collect(const xmlNode* node, const std::vector<std::string>& parts, size_t depth, std::vector<std::string>& out) {
    if (depth + 1 == parts.size() && parts[depth][0] == '@') {
        xmlChar* value = xmlGetProp(node, BAD_CAST parts[depth].c_str() + 1);
        // A missing attribute adds nothing, while a matched element without text adds an empty
        // string.
        if (value) {
            out.emplace_back(reinterpret_cast<const char*>(value));
            xmlFree(value);
        }
        return;
    }
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || nameOf(child) != parts[depth]) continue;
        if (depth + 1 == parts.size()) {
            // The content is the text of the element and all its descendants joined, in a copy
            // that must go back through xmlFree.
            xmlChar* text = xmlNodeGetContent(child);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        } else {
            collect(child, parts, depth + 1, out);
        }
    }
}

}  // namespace

bool _XJXMLExtractor::parseWithData(const KQData& data) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // Cleared before parsing, so a failed parse does not leave the previous document's values
    // behind.
    found_.clear();
    // No network, no DTD loading, no entity substitution; libxml2's default limits stay.
    xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(data.data()), int(data.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) return false;
    const xmlNode* root = xmlDocGetRootElement(doc);
    for (const auto& rule : rules_) {
        auto parts = split(rule);
        std::vector<std::string> values;
        // The root is matched here because collect looks only at children.
        if (root && !parts.empty() && nameOf(root) == parts[0]) {
            if (parts.size() == 1) {
                xmlChar* text = xmlNodeGetContent(root);
                values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
                xmlFree(text);
            } else {
                collect(root, parts, 1, values);
            }
        }
        found_[rule] = std::move(values);
    }
    xmlFreeDoc(doc);
    return true;
}

std::vector<std::string> _XJXMLExtractor::getDataForTagRule(const std::string& rule) const {
    auto found = found_.find(rule);
    return found == found_.end() ? std::vector<std::string>{} : found->second;
}

void XJAddValueForCDAImportCounter(const char* key, int64_t value) { KQAggregateCounters::addValue(key, value); }
