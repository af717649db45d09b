/*
 * Turns the bytes of a clinical document into a sample with a readable summary, makes reduced
 * copies of such samples, and builds the query that delivers them in batches. The factory refuses
 * bad input step by step, and only then fills the summary through the small tree helpers. Those
 * helpers pass null along, so an element missing from the document ends as an empty string and not
 * as an error. The query wraps the caller's batch handler in an ordinary sample-query handler.
 */
#include "platform/stores/health/XJCDADocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <utility>

#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJMakeObject.h"

KQ_REGISTER_CLASS(XJDocumentType)
KQ_REGISTER_CLASS(XJCDADocument)
KQ_REGISTER_CLASS(XJCDADocumentSample)
KQ_REGISTER_CLASS(XJDocumentQuery)

namespace {

constexpr const char kCDANamespace[] = "urn:hl7-org:v3";

// Accepts null. The namespace is compared by its URI, so the prefix a document uses does not
// matter, while an element of the same name in another namespace, or in none, is not matched.
bool isElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name) && node->ns &&
           xmlStrEqual(node->ns->href, BAD_CAST kCDANamespace);
}

const xmlNode* child(const xmlNode* parent, const char* name) {
    if (!parent) return nullptr;
    for (const xmlNode* c = parent->children; c; c = c->next) {
        if (isElement(c, name)) return c;
    }
    return nullptr;
}

// The path of element names below `from`, first match at each step.
const xmlNode* path(const xmlNode* from, std::initializer_list<const char*> names) {
    // There is no backtracking: if the first author has no assignedAuthor, a second author is not
    // tried. After a miss, from stays null through the remaining steps.
    for (const char* name : names) from = child(from, name);
    return from;
}

// The text of a node with its whitespace runs made single spaces. Entity
// references are not followed (documents with a DTD are refused before).
std::string textOf(const xmlNode* node) {
    if (!node) return {};
    std::string raw;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content) raw += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            // The added spaces keep neighbouring elements apart: children holding Ann and Lee give
            // "Ann Lee", not "AnnLee". Surplus spaces go in the pass below.
            raw += ' ' + textOf(c) + ' ';
        }
    }
    std::string out;
    bool space = false;
    for (char ch : raw) {
        if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') {
            // A space is only remembered here and written before the next visible character, so
            // leading and trailing whitespace leaves nothing behind.
            space = !out.empty();
        } else {
            if (space) out += ' ';
            space = false;
            out += ch;
        }
    }
    return out;
}

// A person's or organisation's name: given names, then family name, else its text.
// Empty parts add no space, so the name stays single-spaced.
std::string nameOf(const xmlNode* name) {
    if (!name) return {};
    std::string given, family;
    auto append = [](std::string& to, const std::string& part) {
        if (!part.empty()) to += (to.empty() ? "" : " ") + part;
    };
    for (const xmlNode* c = name->children; c; c = c->next) {
        if (isElement(c, "given")) append(given, textOf(c));
        if (isElement(c, "family")) append(family, textOf(c));
    }
    // Plain text is used only when neither part has any. Otherwise other child elements are left
    // out, and the family name goes last whatever the document's order: family Lee, given Ann,
    // given May gives "Ann May Lee".
    if (given.empty() && family.empty()) return textOf(name);
    append(given, family);
    return given;
}

KQErrorRef validationError(const std::string& reason) {
    return KQError::make(XJHealthRecordsErrorDomain, XJHealthRecordsErrorValidation, {{KQLocalizedDescriptionKey, reason}});
}

}  // namespace

XJDocumentTypeRef XJDocumentType::documentTypeForIdentifier(const std::string& identifier) {
    // The cast yields null when the identifier belongs to another kind of object type.
    return std::dynamic_pointer_cast<const XJDocumentType>(XJObjectType::typeForIdentifier(identifier));
}

std::shared_ptr<const XJCDADocumentSample> XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(
    const KQData& documentData, KQDate start, KQDate end, KQDictionary metadata, KQErrorRef* error) {
    // Writes the reason only if the caller passed a place for it; on success that place is left
    // untouched.
    auto fail = [error](const std::string& reason) -> std::shared_ptr<const XJCDADocumentSample> {
        if (error) *error = validationError(reason);
        return nullptr;
    };
    if (documentData.empty()) return fail("The document is empty");
    if (documentData.size() > XJCDADocumentMaximumSize) return fail("The document is larger than the size allowed");

    // No network, no DTD loading or validation, no entity substitution, no messages of the parser's own.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) return fail("The document could not be read");
    xmlDocPtr doc = xmlCtxtReadMemory(context, reinterpret_cast<const char*>(documentData.data()), int(documentData.size()),
                                      "document.xml", nullptr, options);
    // The parsed tree does not belong to the context, so the context can go now, even when parsing
    // failed.
    xmlFreeParserCtxt(context);
    if (!doc) return fail("The document is not well-formed XML");
    // Frees the tree on each return below, the refusals included. The summary copies its text into
    // strings, so nothing in the sample points into the tree afterwards.
    struct DocGuard {
        xmlDocPtr doc;
        ~DocGuard() { xmlFreeDoc(doc); }
    } guard{doc};
    // A clinical document carries no DTD; one that does could declare entities that expand without bound.
    if (doc->intSubset || doc->extSubset) return fail("The document declares a DTD");
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (!isElement(root, "ClinicalDocument")) return fail("The document is not a clinical document");

    auto document = XJMakeObject<XJCDADocument>();
    document->title_ = textOf(child(root, "title"));
    document->patient_ = nameOf(path(root, {"recordTarget", "patientRole", "patient", "name"}));
    const xmlNode* author = path(root, {"author", "assignedAuthor"});
    document->author_ = nameOf(path(author, {"assignedPerson", "name"}));
    // An author without a person's name, or with an empty one, is shown by the organisation
    // instead.
    if (document->author_.empty()) document->author_ = nameOf(path(author, {"representedOrganization", "name"}));
    document->custodian_ = nameOf(path(root, {"custodian", "assignedCustodian", "representedCustodianOrganization", "name"}));
    document->data_ = documentData;

    auto sample = XJMakeObject<XJCDADocumentSample>();
    sample->document_ = document;
    sample->common_.metadata = std::move(metadata);
    // Each call makes a new identifier, so the same bytes read twice give two distinct samples.
    sample->common_.uuid = KQUUID::random();
    // Metadata and identifier must be in common_ before this call, which is handed them along with
    // the type and dates.
    sample->setSample(XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA), start, end, sample->common_);
    return sample;
}

// Copies common_ whole, so the result keeps this sample's identifier and metadata; its document_
// stays unset.
std::shared_ptr<const XJCDADocumentSample> XJCDADocumentSample::sampleWithoutSummary() const {
    auto sample = XJMakeObject<XJCDADocumentSample>();
    sample->common_ = common_;
    sample->setSample(sampleType(), startDate(), endDate(), common_);
    return sample;
}

std::shared_ptr<const XJCDADocumentSample> XJCDADocumentSample::sampleWithoutDocumentData() const {
    auto sample = XJMakeObject<XJCDADocumentSample>();
    if (document_) {
        // The summary is a separate object because resetting the data on the shared document would
        // strip it from this sample too. Title, patient, author and custodian are kept.
        auto summary = XJMakeObject<XJCDADocument>();
        *summary = *document_;
        summary->data_.reset();
        sample->document_ = summary;
    }
    sample->common_ = common_;
    sample->setSample(sampleType(), startDate(), endDate(), common_);
    return sample;
}

std::shared_ptr<XJDocumentQuery> XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
    XJDocumentTypeRef type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
    bool includeDocumentData, BatchHandler handler) {
    auto query = XJMakeObject<XJDocumentQuery>();
    query->setBase(std::move(type), std::move(predicate));
    query->limit_ = limit;
    query->sort_ = std::move(sortDescriptors);
    query->includeData_ = includeDocumentData;
    // The store answers a sample query once, on its queue; the batches and the done call are made from that answer.
    query->handler_ = [handler = std::move(handler), includeDocumentData](const std::shared_ptr<XJSampleQuery>& sampleQuery,
                                                                          std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
        if (!handler) return;
        // Relies on the store passing back the same query that owns this handler, since a static
        // cast checks nothing.
        auto self = std::static_pointer_cast<XJDocumentQuery>(sampleQuery);
        // A failure is a single call: no batch, done set to true, and the error.
        if (!results) return handler(self, std::nullopt, true, error);
        std::vector<XJCDADocumentSampleRef> batch;
        for (const auto& sample : *results) {
            auto document = std::dynamic_pointer_cast<const XJCDADocumentSample>(sample);
            // Samples of other kinds are skipped, so fewer documents may arrive than the store
            // found.
            if (!document) continue;
            batch.push_back(includeDocumentData ? document : document->sampleWithoutDocumentData());
            // The exchange hands over the full batch and leaves an empty one to fill. If BatchSize
            // were 2, five documents would arrive as 2, 2 and 1, followed by the done call.
            if (batch.size() == BatchSize) handler(self, std::exchange(batch, {}), false, nullptr);
        }
        if (!batch.empty()) handler(self, std::move(batch), false, nullptr);
        // Success always ends with this empty batch, so with no documents it is the only call, and
        // a handler should finish on the done flag and not on a short batch.
        handler(self, std::vector<XJCDADocumentSampleRef>{}, true, nullptr);
    };
    return query;
}
