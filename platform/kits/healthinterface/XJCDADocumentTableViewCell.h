#pragma once

// The row of one clinical document: its title, then the patient, the author
// and the custodian, each on its own line, and the document's date. Texts
// come from the document (outside input) and are shown as plain text.

#include <memory>
#include <string>

#include "platform/stores/health/XJCDADocument.h"
#include "platform/ui/UXTableView.h"

class UXLabel;

class XJCDADocumentTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJCDADocumentTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<XJCDADocumentTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    // A sample without its summary shows an empty row.
    void setCellValuesForDocumentSample(const XJCDADocumentSampleRef& sample);

    const XJCDADocumentSampleRef& documentSample() const { return sample_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return title_; }
    // Patient, author and custodian, one a line, without empty lines.
    const std::shared_ptr<UXLabel>& detailsLabel() const { return details_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return date_; }

protected:
    XJCDADocumentTableViewCell() = default;

private:
    XJCDADocumentSampleRef sample_;
    std::shared_ptr<UXLabel> title_, details_, date_;
};
