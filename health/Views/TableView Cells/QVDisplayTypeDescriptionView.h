#pragma once

// A display type's description: in the heading style (1) a heading, then
// the summary (the paired-watch one when there is a watch and it has one),
// an optional image at its aspect ratio, optional attribution and optional
// cautionary text, stacked by visual-format constraints whose metrics
// depend on the style (0 standard). Built once. A "zizazi" link of the
// attribution opens through the workspace on a tap, when it has the
// companion app's route shape; the text view handles every other link.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJAttributionTextView.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class QVDisplayTypeDescriptionView : public UXView, public UXTextViewDelegate {
    KQ_CLASS(QVDisplayTypeDescriptionView, UXView)

public:
    using Metrics = std::map<std::string, double>;

    static std::shared_ptr<QVDisplayTypeDescriptionView> initWithDisplayTypeShowAttributionTextStyle(XJDisplayTypeRef displayType,
                                                                                                      bool showAttributionText,
                                                                                                      uint64_t style);
    // Raises: the view needs its display type.
    static std::shared_ptr<QVDisplayTypeDescriptionView> initWithFrame(GRRect frame);
    // T + max(D, 2M) + 2A + M of the style's metrics: 42 (standard), 55 (heading); 0 for another style.
    static double minimumHeightForStyle(uint64_t style);
    static Metrics metricsForStyle(uint64_t style);
    // Adds `view` to `container`, `margin` in from the sides and touching top and bottom, by the
    // layout strings "|-M-[descriptionView]-M-|" and "V:|[descriptionView]|".
    static void addToContainerWithSideMargin(const std::shared_ptr<QVDisplayTypeDescriptionView>& view, UXView& container,
                                             double margin);

    bool showAttributionText() const { return showAttributionText_; }
    void setShowAttributionText(bool show) { showAttributionText_ = show; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    uint64_t style() const { return style_; }
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView& textView, const KQURL& url, UXRange range,
                                                         UXTextItemInteraction interaction) override;
    // Whether a "zizazi" address has the companion app's route shape ("root=…" then "&path=…").
    static bool isCompanionRouteURL(const KQURL& url);

    const std::shared_ptr<UXLabel>& descriptionHeadingLabel() const { return headingLabel_; }
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<XJAttributionTextView>& attributionTextView() const { return attributionTextView_; }
    const std::shared_ptr<UXLabel>& cautionaryLabel() const { return cautionaryLabel_; }
    // The layout strings applied, horizontal ones first and the vertical one last.
    const std::vector<std::string>& layoutStrings() const { return layoutStrings_; }
    // The elements by the names the layout strings use.
    const std::map<std::string, std::shared_ptr<UXView>>& layoutViews() const { return views_; }

protected:
    QVDisplayTypeDescriptionView() = default;

private:
    void _setupUI();
    void _applyFonts();
    void _addLayout(const std::string& format);

    XJDisplayTypeRef displayType_;
    uint64_t style_ = 0;
    std::shared_ptr<UXLabel> headingLabel_;
    std::shared_ptr<UXLabel> descriptionLabel_;
    std::shared_ptr<XJAttributionTextView> attributionTextView_;
    std::shared_ptr<UXLabel> cautionaryLabel_;
    bool showAttributionText_ = true;
    std::shared_ptr<UXImageView> imageView_;
    std::map<std::string, std::shared_ptr<UXView>> views_;
    std::vector<std::string> layoutStrings_;
};
