#pragma once

// Internal screens that show pieces no other screen of the app uses yet:
// a feature-setup card presented as the custom modal, the colour palette of
// a category's colour as swatches, and a PDF report of the stored data,
// written to the app's temporary folder. The session step "internalScreen"
// opens them by name. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "health/ViewControllers/QVFeatureSetupModalViewController.h"
#include "health/Views/QVColorPalette.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

class QVProfile;

// The showcase card's texts and illustration (the texts are app keys).
class QVFeatureSetupShowcaseBanner : public QVFeatureSetupBannerModalView {
    KQ_CLASS(QVFeatureSetupShowcaseBanner, QVFeatureSetupBannerModalView)
public:
    std::string titleString() override;
    std::string subtitleString() override;
    std::string bodyString() override;
    std::string onboardingButtonTitleString() override;
    std::string dismissButtonTitleString() override;
    std::shared_ptr<UXView> createHeroView() override;

protected:
    QVFeatureSetupShowcaseBanner() = default;
};

// The card presented from the window's root; either button dismisses it.
class QVFeatureSetupShowcaseViewController : public QVFeatureSetupModalViewController {
    KQ_CLASS(QVFeatureSetupShowcaseViewController, QVFeatureSetupModalViewController)
public:
    static std::shared_ptr<QVFeatureSetupShowcaseViewController> init();
    const KQClass* modalViewClass() const override;
    void didTapOnboardingButton() override;
    void didTapDismissButton() override;

protected:
    QVFeatureSetupShowcaseViewController() = default;
};

// A palette's named colours as labelled swatches, drawn in rows.
class QVColorPaletteSwatchesView : public UXView {
    KQ_CLASS(QVColorPaletteSwatchesView, UXView)
public:
    static std::shared_ptr<QVColorPaletteSwatchesView> initWithPalette(std::shared_ptr<QVColorPalette> palette);
    const std::shared_ptr<QVColorPalette>& palette() const { return palette_; }
    // The swatches in drawing order: name and colour.
    std::vector<std::pair<std::string, UXColorRef>> swatches() const;
    // A swatch's line: its name and its colour as #RRGGBB (with its opacity when not opaque), or that it has none.
    static std::string swatchText(const std::string& name, const UXColorRef& color);
    void drawRect(GRRect rect) override;

protected:
    QVColorPaletteSwatchesView() = default;

private:
    std::shared_ptr<QVColorPalette> palette_;
};

class QVColorPaletteShowcaseViewController : public UXViewController {
    KQ_CLASS(QVColorPaletteShowcaseViewController, UXViewController)
public:
    // The palette of a display category's colour (its base the system background, its tint the category's colour).
    static std::shared_ptr<QVColorPaletteShowcaseViewController> initWithProfileCategoryIdentifier(const std::shared_ptr<QVProfile>& profile,
                                                                                                  int64_t categoryIdentifier);
    void loadView() override;
    const std::shared_ptr<QVColorPaletteSwatchesView>& swatchesView() const { return swatches_; }

protected:
    QVColorPaletteShowcaseViewController() = default;

private:
    std::shared_ptr<QVColorPalette> palette_;
    std::shared_ptr<QVColorPaletteSwatchesView> swatches_;
};

// A report of the newest value of each type that has samples, one section a
// category, made on load and written to "<temporary folder>/Health-Report.pdf";
// the page lists the file and its page count.
class QVReportShowcaseViewController : public XJTableViewController {
    KQ_CLASS(QVReportShowcaseViewController, XJTableViewController)
public:
    static std::shared_ptr<QVReportShowcaseViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    void viewDidLoad() override;
    // Where the report was written; none before it was, or when writing failed.
    const std::optional<std::string>& reportPath() const { return path_; }
    int64_t pageCount() const { return pages_; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    QVReportShowcaseViewController() = default;

private:
    void _writeReport(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& sections);
    std::shared_ptr<QVProfile> profile_;
    std::optional<std::string> path_;
    int64_t pages_ = 0;
};
