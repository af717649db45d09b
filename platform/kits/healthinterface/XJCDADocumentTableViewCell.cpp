/*
 * Shows one clinical document sample in a table row made of three labels. The labels are created
 * once with the cell, and each new sample overwrites all three texts, so a reused cell keeps
 * nothing of the row it showed before.
 */
#include "platform/kits/healthinterface/XJCDADocumentTableViewCell.h"

#include "platform/intl/KQDateFormatter.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJCDADocumentTableViewCell)

std::shared_ptr<XJCDADocumentTableViewCell> XJCDADocumentTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                 std::string reuseIdentifier) {
    // The constructor is protected, which make_shared cannot reach; a local subclass with a public
    // implicit constructor can.
    struct Made : XJCDADocumentTableViewCell {};
    auto cell = std::make_shared<Made>();
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->title_ = UXLabel::initWithFrame(GRRect{});
    cell->details_ = UXLabel::initWithFrame(GRRect{});
    // The details run to three lines, so the label must not be held to one.
    cell->details_->setNumberOfLines(0);
    cell->date_ = UXLabel::initWithFrame(GRRect{});
    for (const auto& label : {cell->title_, cell->details_, cell->date_}) cell->contentView()->addSubview(label);
    return cell;
}

void XJCDADocumentTableViewCell::setCellValuesForDocumentSample(const XJCDADocumentSampleRef& sample) {
    sample_ = sample;
    const auto document = sample ? sample->document() : nullptr;
    std::string details;
    if (document) {
        // The line break goes in only before a later non-empty part: with no author, the patient
        // and the custodian end up on two adjacent lines.
        for (const auto* part : {&document->patientName(), &document->authorName(), &document->custodianName()}) {
            if (part->empty()) continue;
            if (!details.empty()) details += "\n";
            details += *part;
        }
    }
    title_->setText(document ? document->title() : std::string());
    details_->setText(details);
    std::string date;
    if (sample) {
        auto formatter = KQDateFormatter::init();
        formatter->setDateStyle(KQDateFormatterStyle::Medium);
        date = formatter->stringFromDate(sample->endDate()).value_or("");
    }
    date_->setText(date);
}
