#pragma once

// The least of a server-driven page model that styles walk: an object model
// holds pages; a page may have a table of sections of rows, each row with
// its table cell. Styles for setup pages derive from XKTFarpaneSetupStyle.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/UXColor.h"

class KFPTableCell : public KQObject {
    KQ_CLASS(KFPTableCell, KQObject)

public:
    static std::shared_ptr<KFPTableCell> init() { return std::shared_ptr<KFPTableCell>(new KFPTableCell()); }
    const UXColorRef& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UXColorRef color) { backgroundColor_ = std::move(color); }

protected:
    KFPTableCell() = default;

private:
    UXColorRef backgroundColor_;
};

struct KFPRow {
    std::shared_ptr<KFPTableCell> tableCell = KFPTableCell::init();
};

struct KFPSection {
    std::vector<KFPRow> rows;
};

struct KFPTableViewOM {
    std::vector<KFPSection> sections;
};

class KFPPage : public KQObject {
    KQ_CLASS(KFPPage, KQObject)

public:
    static std::shared_ptr<KFPPage> init() { return std::shared_ptr<KFPPage>(new KFPPage()); }
    bool hasTableView() const { return hasTableView_; }
    KFPTableViewOM& tableViewOM() { return table_; }
    // A page with a table (possibly empty).
    void setTableViewOM(KFPTableViewOM table) {
        table_ = std::move(table);
        hasTableView_ = true;
    }

protected:
    KFPPage() = default;

private:
    bool hasTableView_ = false;
    KFPTableViewOM table_;
};

class KFPObjectModel : public KQObject {
    KQ_CLASS(KFPObjectModel, KQObject)

public:
    static std::shared_ptr<KFPObjectModel> init() { return std::shared_ptr<KFPObjectModel>(new KFPObjectModel()); }
    const std::vector<std::shared_ptr<KFPPage>>& allPages() const { return pages_; }
    void addPage(std::shared_ptr<KFPPage> page) { pages_.push_back(std::move(page)); }
    // The styles applied, in order (XKTFarpaneSetupStyle records itself).
    std::vector<std::string> appliedStyles;

protected:
    KFPObjectModel() = default;

private:
    std::vector<std::shared_ptr<KFPPage>> pages_;
};

// The companion settings kit's style for server-driven setup pages. Its own
// look is the platform's business; here it records that it was applied.
class XKTFarpaneSetupStyle : public KQObject {
    KQ_CLASS(XKTFarpaneSetupStyle, KQObject)

public:
    virtual void applyToObjectModel(const std::shared_ptr<KFPObjectModel>& model) {
        if (model) model->appliedStyles.push_back("XKTFarpaneSetupStyle");
    }

protected:
    XKTFarpaneSetupStyle() = default;
};
