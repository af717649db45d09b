#pragma once

// The record cell factory: registers every record row class and the group
// header with a table, and turns one display item into its configured row.
// A row that cannot be made is the interface library's error row.

#include <memory>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "platform/ui/UXTableView.h"

class QVMedicalRecordTableViewUtility : public KQObject {
    KQ_CLASS(QVMedicalRecordTableViewUtility, KQObject)

public:
    // The header under its identifier, then the cell identifiers in order.
    static void registerReuseIdentifiersWithTableView(UXTableView& table);
    static const std::vector<std::string>& _cellReuseIdentifiers();
    static std::shared_ptr<UXTableViewCell> medicalRecordCellWithTableViewDisplayItemClinicalAccountAccountOwnerClinicalDataSourcesProvider(
        UXTableView& table, const QVMedicalRecordDisplayItem& item, const XJClinicalAccountRef& account,
        const XJAccountOwnerRef& accountOwner, const std::shared_ptr<QVClinicalSourcesDataProvider>& provider);

protected:
    QVMedicalRecordTableViewUtility() = default;
};
