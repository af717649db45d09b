#pragma once

// The style the setup flow's terms pages apply to server-driven pages: the
// kit's setup style, then black cells in every table page.

#include "platform/settingskit/KFPObjectModel.h"

class FPQSetupZizaziTermsStyle : public XKTFarpaneSetupStyle {
    KQ_CLASS(FPQSetupZizaziTermsStyle, XKTFarpaneSetupStyle)

public:
    static std::shared_ptr<FPQSetupZizaziTermsStyle> init() {
        return std::shared_ptr<FPQSetupZizaziTermsStyle>(new FPQSetupZizaziTermsStyle());
    }
    void applyToObjectModel(const std::shared_ptr<KFPObjectModel>& model) override {
        XKTFarpaneSetupStyle::applyToObjectModel(model);
        if (!model) return;
        for (const auto& page : model->allPages()) {
            if (!page->hasTableView()) continue;
            for (auto& section : page->tableViewOM().sections)
                for (auto& row : section.rows) row.tableCell->setBackgroundColor(UXColor::blackColor());
        }
    }

protected:
    FPQSetupZizaziTermsStyle() = default;
};

// The name the terms page's loaders know it by.
using KFPSetupZizaziTermsStyle = FPQSetupZizaziTermsStyle;
