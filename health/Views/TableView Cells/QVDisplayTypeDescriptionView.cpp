#include "health/Views/TableView Cells/QVDisplayTypeDescriptionView.h"

#include <algorithm>
#include <cctype>

#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayType+Description.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

namespace {

UXColorRef headingGrey() { return UXColor::colorWithRedGreenBlueAlpha(109.0 / 255, 109.0 / 255, 109.0 / 255, 1); }

UXFontRef boldFootnote() {
    auto descriptor = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)->fontDescriptor();
    descriptor.symbolicTraits |= UXFontDescriptorTraitBold;
    descriptor.weight = UXFontWeight::Bold;
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}

bool isRouteValue(const std::string& value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '%' || c == '/';
    });
}

}  // namespace

QVDisplayTypeDescriptionView::Metrics QVDisplayTypeDescriptionView::metricsForStyle(uint64_t style) {
    if (style == 1) return {{"P", 10}, {"M", 10}, {"D", 0}, {"A", 2}, {"T", 21}};
    return {{"P", 16}, {"M", 10}, {"D", 28}, {"A", 2}, {"T", 0}};
}

void QVDisplayTypeDescriptionView::addToContainerWithSideMargin(const std::shared_ptr<QVDisplayTypeDescriptionView>& view,
                                                                UXView& container, double margin) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    container.addSubview(view);
    const std::map<std::string, std::shared_ptr<UXView>> views = {{"descriptionView", view}};
    const Metrics metrics = {{"M", margin}};
    for (const char* format : {"|-M-[descriptionView]-M-|", "V:|[descriptionView]|"})
        UXLayoutConstraint::activateConstraints(UXLayoutConstraint::constraintsWithVisualFormat(format, metrics, views));
}

double QVDisplayTypeDescriptionView::minimumHeightForStyle(uint64_t style) {
    if (style > 1) return 0;
    auto m = metricsForStyle(style);
    return m["T"] + std::max(m["D"], 2 * m["M"]) + 2 * m["A"] + m["M"];
}

std::shared_ptr<QVDisplayTypeDescriptionView> QVDisplayTypeDescriptionView::initWithFrame(GRRect) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithFrame:", "QVDisplayTypeDescriptionView");
}

std::shared_ptr<QVDisplayTypeDescriptionView> QVDisplayTypeDescriptionView::initWithDisplayTypeShowAttributionTextStyle(
    XJDisplayTypeRef displayType, bool showAttributionText, uint64_t style) {
    auto view = std::shared_ptr<QVDisplayTypeDescriptionView>(new QVDisplayTypeDescriptionView());
    view->_initWithFrame({});
    view->displayType_ = std::move(displayType);
    view->showAttributionText_ = showAttributionText;
    view->style_ = style;
    view->_setupUI();
    return view;
}

void QVDisplayTypeDescriptionView::_addLayout(const std::string& format) {
    layoutStrings_.push_back(format);
    UXLayoutConstraint::activateConstraints(UXLayoutConstraint::constraintsWithVisualFormat(format, metricsForStyle(style_), views_));
}

void QVDisplayTypeDescriptionView::_setupUI() {
    const XJDisplayType& type = *displayType_;
    auto add = [&](const std::string& name, std::shared_ptr<UXView> element) {
        element->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(element);
        views_[name] = std::move(element);
    };
    std::vector<std::string> horizontal;
    if (style_ == 1) {
        headingLabel_ = UXLabel::initWithFrame({});
        headingLabel_->setText(QVLocalizedString("DESCRIPTION_HEADING"));
        headingLabel_->setTextColor(headingGrey());
        headingLabel_->setBackgroundColor(UXColor::clearColor());
        add("_descriptionHeadingLabel", headingLabel_);
        horizontal.push_back("H:|[_descriptionHeadingLabel]|");
    }
    const bool watchSummary = !type.summaryForPairedWatch().empty() && XJBehavior::hasPairedWatch();
    descriptionLabel_ = UXLabel::initWithFrame({});
    descriptionLabel_->setText(watchSummary ? type.summaryForPairedWatch() : type.summary());
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setTextColor(style_ == 1 ? headingGrey() : UXColor::blackColor());
    descriptionLabel_->setBackgroundColor(UXColor::clearColor());
    add("_descriptionLabel", descriptionLabel_);
    horizontal.push_back("H:|[_descriptionLabel]|");

    std::string vertical = "V:|";
    if (style_ == 1) vertical += "-T-[_descriptionHeadingLabel]";
    std::vector<UXLayoutConstraintRef> extra;
    if (auto image = xj_detailImage(type)) {
        imageView_ = UXImageView::initWithImage(image);
        add("imageView", imageView_);
        horizontal.push_back("H:|-P-[imageView]-P-|");
        vertical += "-M-[imageView]-M-[_descriptionLabel]";
        if (image->size().width > 0) {
            auto aspect = imageView_->heightAnchor().constraintEqualToAnchorMultiplier(imageView_->widthAnchor(),
                                                                                       image->size().height / image->size().width);
            aspect->setPriority(750);
            extra.push_back(aspect);
        }
    } else {
        vertical += "-M-[_descriptionLabel]";
    }
    const UXAttributedStringRef attribution = xj_attributedSummaryAttribution(type);
    if (showAttributionText_ && attribution && attribution->length() > 0) {
        attributionTextView_ = XJAttributionTextView::initWithAttributedTextSelectable(attribution, xj_summaryAttributionHasLink(type));
        attributionTextView_->setDelegate(std::static_pointer_cast<QVDisplayTypeDescriptionView>(shared_from_this()));
        add("_attributionTextView", attributionTextView_);
        horizontal.push_back("H:|[_attributionTextView]|");
        vertical += "-A-[_attributionTextView]";
    }
    if (!type.cautionaryText().empty()) {
        cautionaryLabel_ = UXLabel::initWithFrame({});
        cautionaryLabel_->setText(type.cautionaryText());
        cautionaryLabel_->setNumberOfLines(0);
        cautionaryLabel_->setBackgroundColor(UXColor::clearColor());
        add("_cautionaryLabel", cautionaryLabel_);
        horizontal.push_back("H:|[_cautionaryLabel]|");
        vertical += "-A-[_cautionaryLabel]-M-|";
    } else {
        vertical += "-M-|";
    }
    for (const auto& format : horizontal) _addLayout(format);
    _addLayout(vertical);
    UXLayoutConstraint::activateConstraints(extra);
    _applyFonts();
}

void QVDisplayTypeDescriptionView::_applyFonts() {
    if (headingLabel_) headingLabel_->setFont(boldFootnote());
    descriptionLabel_->setFont(UXFont::preferredFontForTextStyle(style_ == 1 ? UXFontTextStyleFootnote : UXFontTextStyleBody));
    if (cautionaryLabel_) cautionaryLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleCaption2));
    if (attributionTextView_) {
        auto text = UXMutableAttributedString::mutableCopyOf(*attributionTextView_->attributedText());
        text->addAttributesRange(UXTextAttributes::withFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)), {0, text->length()});
        attributionTextView_->setAttributedText(text);
    }
}

void QVDisplayTypeDescriptionView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    _applyFonts();
    setNeedsLayout();
}

bool QVDisplayTypeDescriptionView::isCompanionRouteURL(const KQURL& url) {
    if (url.scheme() != "zizazi") return false;
    std::string rest = url.resourceSpecifier();
    if (rest.rfind("//", 0) == 0) rest.erase(0, 2);
    bool root = false;
    size_t at = 0;
    for (int part = 0; at <= rest.size(); ++part) {
        const size_t end = std::min(rest.find('&', at), rest.size());
        const std::string pair = rest.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = pair.substr(0, eq);
        if (!isRouteValue(pair.substr(eq + 1))) return false;
        if (part == 0 && key == "root") root = true;
        else if (!(part == 1 && key == "path")) return false;
        at = end + 1;
        if (end == rest.size()) break;
    }
    return root;
}

bool QVDisplayTypeDescriptionView::textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL& url, UXRange,
                                                                                   UXTextItemInteraction interaction) {
    if (url.scheme() != "zizazi") return true;
    if (interaction != UXTextItemInteraction::InvokeDefaultAction) return false;
    if (!isCompanionRouteURL(url)) {
        // The scheme only: the address may carry what the row was given.
        KQLogError(XJLogQuillmere(), "Not opening a %{public}@ link of an unknown route", url.scheme());
        return false;
    }
    KQLogDefault(XJLogQuillmere(), "Opening a %{public}@ link", url.scheme());
    AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions(url.absoluteString(), {});
    return false;
}
