#pragma once

// A search result's row: the recipient's name (the contact's full name, or
// the address) over its address, with a switch that dims what does not
// match the search. Its height follows the width and the text size.

#include <memory>

#include "platform/kits/compose/MXComposeRecipient.h"
#include "platform/ui/UXTableView.h"

inline constexpr const char kMXRecipientTableViewCellReuseIdentifier[] = "MXRecipientTableViewCell";

class MXRecipientTableViewCell : public UXTableViewCell {
    KQ_CLASS(MXRecipientTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<MXRecipientTableViewCell> cellWithRecipient(const MXComposeRecipientRef& recipient);
    static double heightWithRecipientWidth(const MXComposeRecipientRef& recipient, double width);
    const MXComposeRecipientRef& recipient() const { return recipient_; }
    void setRecipient(MXComposeRecipientRef recipient);
    bool shouldDimIrrelevantInformation() const { return dims_; }
    void setShouldDimIrrelevantInformation(bool dims) { dims_ = dims; }

protected:
    MXRecipientTableViewCell() = default;

private:
    MXComposeRecipientRef recipient_;
    bool dims_ = true;
};
