#pragma once

// Clinical (CDA) documents: samples of the clinical-document type made from
// the document's XML, with the summary the document rows show, and the
// query that reads them batch by batch. Document data is outside input: it
// is parsed without network access, without a DTD or external entities,
// and under a size cap.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuery.h"

class XJDocumentType : public XJSampleType {
    KQ_CLASS(XJDocumentType, XJSampleType)

public:
    // Nil for an identifier that names no document type.
    static std::shared_ptr<const XJDocumentType> documentTypeForIdentifier(const std::string& identifier);

protected:
    XJDocumentType() = default;
    friend struct XJObjectTypeTable;
};
using XJDocumentTypeRef = std::shared_ptr<const XJDocumentType>;

// The largest document accepted, in bytes.
inline constexpr size_t XJCDADocumentMaximumSize = 10 * 1024 * 1024;

// What a document row shows, and the XML itself when it was asked for.
class XJCDADocument : public KQObject {
    KQ_CLASS(XJCDADocument, KQObject)

public:
    const std::string& title() const { return title_; }
    const std::string& patientName() const { return patient_; }
    const std::string& authorName() const { return author_; }
    const std::string& custodianName() const { return custodian_; }
    // Nil unless the document was made, or queried, with its data.
    const std::optional<KQData>& documentData() const { return data_; }

protected:
    XJCDADocument() = default;
    friend class XJCDADocumentSample;

private:
    std::string title_, patient_, author_, custodian_;
    std::optional<KQData> data_;
};
using XJCDADocumentRef = std::shared_ptr<const XJCDADocument>;

class XJCDADocumentSample : public XJSample {
    KQ_CLASS(XJCDADocumentSample, XJSample)

public:
    // Nil and a validation error (XJHealthRecordsErrorValidation) when the
    // data is empty, too large, not well-formed, carries a DTD, or is not a
    // clinical document.
    static std::shared_ptr<const XJCDADocumentSample> CDADocumentSampleWithDataStartDateEndDateMetadata(
        const KQData& documentData, KQDate start, KQDate end, KQDictionary metadata, KQErrorRef* error);
    // Nil for a sample reported without its summary.
    const XJCDADocumentRef& document() const { return document_; }
    // The document itself is the report: it can always be read back with its data.
    bool hasAssociatedReport() const override { return true; }
    // The same sample (same UUID) whose document keeps its summary but not its data.
    std::shared_ptr<const XJCDADocumentSample> sampleWithoutDocumentData() const;
    // The same sample as change reports carry it: without its summary.
    std::shared_ptr<const XJCDADocumentSample> sampleWithoutSummary() const;

protected:
    XJCDADocumentSample() = default;

private:
    XJCDADocumentRef document_;
    XJObject::Common common_;
};
using XJCDADocumentSampleRef = std::shared_ptr<const XJCDADocumentSample>;

// Reads document samples; answers in batches, then once with done set and
// an empty batch. On failure: one call with no batch, done set, the error.
class XJDocumentQuery : public XJSampleQuery {
    KQ_CLASS(XJDocumentQuery, XJSampleQuery)

public:
    using BatchHandler = std::function<void(const std::shared_ptr<XJDocumentQuery>& query,
                                            std::optional<std::vector<XJCDADocumentSampleRef>> batch, bool done, KQErrorRef error)>;
    static constexpr size_t BatchSize = 50;
    static std::shared_ptr<XJDocumentQuery> initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
        XJDocumentTypeRef type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
        bool includeDocumentData, BatchHandler handler);
    bool includeDocumentData() const { return includeData_; }

protected:
    XJDocumentQuery() = default;

private:
    bool includeData_ = false;
};
