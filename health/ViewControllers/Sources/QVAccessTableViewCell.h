#pragma once

// The row that leads from a display type's page to its data sources and access page.

#include <memory>
#include <string>

#include "platform/ui/UXTableView.h"

class QVAccessTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVAccessTableViewCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVAccessTableViewCell"; }
    static std::shared_ptr<QVAccessTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier);

protected:
    QVAccessTableViewCell() = default;
    // Subclasses (the workout-route row) start from the same row.
    void _initAccessRow(UXTableViewCellStyle style, std::string reuseIdentifier);
};
