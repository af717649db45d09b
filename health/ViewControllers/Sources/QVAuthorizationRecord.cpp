/*
 * Creates the page's copy of an app's authorization and the table row that leads to data sharing.
 * The record wraps the store's record and starts from its status, and later status changes stay in
 * the wrapper. The row is built in two steps, construction and then _initAccessRow, which sets its
 * title and arrow.
 */
#include "health/ViewControllers/Sources/QVAuthorizationRecord.h"

#include "health/ViewControllers/Sources/QVAccessTableViewCell.h"
#include "platform/core/KQException.h"
#include "platform/stores/health/XJUIStrings.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVAuthorizationRecord)
KQ_REGISTER_CLASS(QVAccessTableViewCell)

std::shared_ptr<QVAuthorizationRecord> QVAuthorizationRecord::initWithInternalAuthorizationRecord(XJAuthorizationRecordRef record) {
    auto made = std::shared_ptr<QVAuthorizationRecord>(new QVAuthorizationRecord());
    // Read before the move on the next line, which empties the parameter. A null record is
    // accepted and gives status 0.
    made->status_ = record ? record->status() : 0;
    made->record_ = std::move(record);
    return made;
}

std::shared_ptr<QVAuthorizationRecord> QVAuthorizationRecord::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVAuthorizationRecord");
}

std::shared_ptr<QVAccessTableViewCell> QVAccessTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                           std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVAccessTableViewCell>(new QVAccessTableViewCell());
    cell->_initAccessRow(style, std::move(reuseIdentifier));
    return cell;
}

void QVAccessTableViewCell::_initAccessRow(UXTableViewCellStyle style, std::string reuseIdentifier) {
    // The base set-up comes first, because the lines below already use the cell's label and
    // accessory.
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    setText(XJUILocalizedString("SHARE_DATA_TITLE"));
    // The label is what shows; the plain text alone leaves the row blank.
    textLabel()->setText(text());
    setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
}
