#pragma once

// The backups' detail page: the kit's usage rows, each backup shown by
// JXUsageTableViewCell, then a remove-all button that asks first, is
// disabled while the page edits, and closes the page when done.

#include <memory>
#include <vector>

#include "platform/settingskit/XTStorageReporting.h"
#include "platform/ui/UXAlertController.h"

class JXUsageDetailController : public XTUsageBundleDetailController {
    KQ_CLASS(JXUsageDetailController, XTUsageBundleDetailController)

public:
    static std::shared_ptr<JXUsageDetailController> init();

    std::vector<XTSpecifierRef> specifiers() override;
    void showDeleteAllAlert();
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    void deleteAllBackups();

    const std::shared_ptr<UXAlertController>& deleteAllAlertController() const { return deleteAllAlert_; }
    const std::vector<XTSpecifierRef>& deleteButtonSpecifiers() const { return deleteButtonSpecifiers_; }

protected:
    JXUsageDetailController() = default;

private:
    std::shared_ptr<UXAlertController> deleteAllAlert_;
    std::vector<XTSpecifierRef> deleteButtonSpecifiers_;
    bool editable_ = false;
};
