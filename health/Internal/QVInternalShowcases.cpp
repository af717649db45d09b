/*
 * Builds three screens on the app's own data or strings: a feature-setup card that closes itself,
 * a page of palette colours drawn by hand, and a report page that writes a PDF. The palette page
 * takes its tint from a display category and passes the finished palette to a view that draws one
 * row per colour. The report page starts one query per quantity type when its view loads, collects
 * the answers in a shared, locked record, and goes back to the main queue after the last one.
 * There it lays out the PDF, writes it to the temporary directory and only then shows its table
 * rows.
 */
#include "health/Internal/QVInternalShowcases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "health/QVProfile.h"
#include "health/Reports/XJReport.h"
#include "health/Reports/XJReportContent.h"
#include "health/Reports/XJReportView.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVFeatureSetupShowcaseBanner)
KQ_REGISTER_CLASS(QVFeatureSetupShowcaseViewController)
KQ_REGISTER_CLASS(QVColorPaletteSwatchesView)
KQ_REGISTER_CLASS(QVColorPaletteShowcaseViewController)
KQ_REGISTER_CLASS(QVReportShowcaseViewController)

// ---- the feature-setup card

std::string QVFeatureSetupShowcaseBanner::titleString() { return QVLocalizedString("SHOWCASE_FEATURE_SETUP_TITLE"); }
std::string QVFeatureSetupShowcaseBanner::subtitleString() { return QVLocalizedString("SHOWCASE_FEATURE_SETUP_SUBTITLE"); }
std::string QVFeatureSetupShowcaseBanner::bodyString() { return QVLocalizedString("SHOWCASE_FEATURE_SETUP_BODY"); }
std::string QVFeatureSetupShowcaseBanner::onboardingButtonTitleString() { return QVLocalizedString("SHOWCASE_FEATURE_SETUP_BUTTON"); }
std::string QVFeatureSetupShowcaseBanner::dismissButtonTitleString() { return QVLocalizedString("SHOWCASE_FEATURE_SETUP_DISMISS"); }

std::shared_ptr<UXView> QVFeatureSetupShowcaseBanner::createHeroView() {
    // The heart category's tile stands for the feature the banner would set up.
    auto hero = UXImageView::initWithImage(UXImage::imageNamedInBundleScale("heart_tile", nullptr, 0));
    hero->setFrame({0, 0, 160, 100});
    // Scales the image to fit inside the 160 by 100 frame without distorting it.
    hero->setContentMode(UXViewContentMode::ScaleAspectFit);
    hero->setCornerRadius(12);
    return hero;
}

// _init runs after a shared_ptr owns the object, because shared_from_this works only from then on.
std::shared_ptr<QVFeatureSetupShowcaseViewController> QVFeatureSetupShowcaseViewController::init() {
    auto made = std::shared_ptr<QVFeatureSetupShowcaseViewController>(new QVFeatureSetupShowcaseViewController());
    made->_init();
    return made;
}

// Ties this controller to the banner class above, and so to its strings and hero image.
const KQClass* QVFeatureSetupShowcaseViewController::modalViewClass() const { return QVFeatureSetupShowcaseBanner::kqClass(); }

// The base handler runs first, while the card is still presented; the dismissal follows it.
void QVFeatureSetupShowcaseViewController::didTapOnboardingButton() {
    QVFeatureSetupModalViewController::didTapOnboardingButton();
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QVFeatureSetupShowcaseViewController::didTapDismissButton() {
    QVFeatureSetupModalViewController::didTapDismissButton();
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

// ---- the palette's swatches

namespace {
// kSwatchHeight is the distance from one row to the next, not the bar's own height: bars are drawn
// 4 points shorter, so 22 points tall with a gap of 4.
constexpr double kSwatchHeight = 26, kSwatchMargin = 12;
}  // namespace

// The palette must not be null, since its base colour is read here for the background. The frame
// starts empty.
std::shared_ptr<QVColorPaletteSwatchesView> QVColorPaletteSwatchesView::initWithPalette(std::shared_ptr<QVColorPalette> palette) {
    auto view = std::shared_ptr<QVColorPaletteSwatchesView>(new QVColorPaletteSwatchesView());
    view->_initWithFrame({});
    view->palette_ = std::move(palette);
    view->setBackgroundColor(view->palette_->baseColor());
    return view;
}

// List order is drawing order, top to bottom. A colour may be null; drawRect and swatchText both
// handle that. The 15 rows of 26 points need 390 points below the top margin, and the view does
// not scroll them.
std::vector<std::pair<std::string, UXColorRef>> QVColorPaletteSwatchesView::swatches() const {
    auto& p = *palette_;
    return {{"tint", p.tintColor()},
            {"glyph", p.glyphColor()},
            {"header title", p.headerTitleColor()},
            {"header value", p.headerValueColor()},
            {"highlighted stats", p.highlightedStatsColor()},
            {"chart gutter", p.currentStateChartGutterColor()},
            {"chart target range", p.currentStateChartTargetRangeColor()},
            {"chart point", p.currentStateChartPointColor()},
            {"selected pill", p.timePeriodSelectedPillColor()},
            {"share button", p.shareButtonTintColor()},
            {"divider", p.dividerPrimaryColor()},
            {"divider accent", p.dividerAccentColor()},
            {"blood pressure top", p.bloodPressureChartDefaultTopColor()},
            {"pie chart", p.pieChartDefaultColor()},
            {"selector pill", p.radioSelectorPillColor()}};
}

// Gives the name, two spaces and the colour in hex, with the opacity added only when it is below
// 1. For example, "tint" with red 1, green 0.5, blue 0 and alpha 0.4 gives "tint  #FF8000 40%", as
// 0.5 * 255 = 127.5 rounds to 128, hex 80.
std::string QVColorPaletteSwatchesView::swatchText(const std::string& name, const UXColorRef& color) {
    if (!color) return name + "  " + QVLocalizedString("SHOWCASE_PALETTE_NO_COLOR");
    // Clamping keeps each component within 0 to 255, so it prints as exactly two hex digits. The
    // "#", six digits and the terminator then fill the 8 characters of the buffer.
    auto byte = [](double component) { return int(std::lround(std::clamp(component, 0.0, 1.0) * 255)); };
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byte(color->red()), byte(color->green()), byte(color->blue()));
    std::string text = name + "  " + hex;
    if (color->alpha() < 1) {
        text += ' ';
        text += std::to_string(int(std::lround(color->alpha() * 100)));
        text += '%';
    }
    return text;
}

// Ignores the dirty rectangle and redraws every row on each call.
void QVColorPaletteSwatchesView::drawRect(GRRect) {
    auto* context = UXGraphicsGetCurrentContext();
    if (!context || !palette_) return;
    UXTextAttributes attributes;
    attributes.font = UXFont::systemFontOfSize(13);
    attributes.foregroundColor = palette_->textColor() ? palette_->textColor() : UXColor::blackColor();
    // Under the bars, each swatch outlined so a colour like the page's own still shows, its value beside it.
    double y = safeAreaInsets().top + kSwatchMargin;
    for (const auto& [name, color] : swatches()) {
        const GRRect swatch{kSwatchMargin, y, 60, kSwatchHeight - 4};
        // A null colour gets no fill, only the outline and the "no colour" text.
        if (color) {
            context->setFillColor(color);
            context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(swatch, 4));
        }
        // Saving and restoring the state keeps the grey stroke and line width from carrying over
        // into later drawing.
        context->saveGState();
        context->setStrokeColor(UXColor::systemMidGrayColor());
        context->setLineWidth(1);
        UXGraphicsPath outline;
        outline.addRoundedRectByRoundingCornersCornerRadii(swatch, UXRectCornerAllCorners, {4, 4});
        context->beginPath();
        context->addPath(outline);
        context->strokePath();
        context->restoreGState();
        // The bar ends at x = 72 and the text starts at 84. Taking off 84 and the margin leaves 12
        // points free on the right: a view 390 points wide gives the text 294.
        context->drawText(UXAttributedString::initWithString(swatchText(name, color), attributes),
                          {kSwatchMargin + 72, y + 3, bounds().width() - 84 - kSwatchMargin, kSwatchHeight});
        y += kSwatchHeight;
    }
}

// Returns null when there is no profile, the category is unknown or it has no series colour; the
// internalScreen step reports that as an error. The series colour becomes the tint on a white
// base, with two dark greys as secondary and text colours.
std::shared_ptr<QVColorPaletteShowcaseViewController> QVColorPaletteShowcaseViewController::initWithProfileCategoryIdentifier(
    const std::shared_ptr<QVProfile>& profile, int64_t categoryIdentifier) {
    auto category = profile ? profile->displayCategoryController()->categoryWithID(categoryIdentifier) : nullptr;
    if (!category || !category->seriesColor()) return nullptr;
    auto page = std::shared_ptr<QVColorPaletteShowcaseViewController>(new QVColorPaletteShowcaseViewController());
    page->palette_ = QVColorPalette::paletteWithBaseColorTintColorSecondaryColorTextColor(
        UXColor::whiteColor(), category->seriesColor(), UXColor::colorWithWhiteAlpha(0.2, 1), UXColor::colorWithWhiteAlpha(0.1, 1));
    page->navigationItem()->setTitle(category->displayName());
    return page;
}

void QVColorPaletteShowcaseViewController::loadView() {
    swatches_ = QVColorPaletteSwatchesView::initWithPalette(palette_);
    setView(swatches_);
}

// ---- the report

std::shared_ptr<QVReportShowcaseViewController> QVReportShowcaseViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto page = std::shared_ptr<QVReportShowcaseViewController>(new QVReportShowcaseViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->profile_ = std::move(profile);
    page->navigationItem()->setTitle(QVLocalizedString("SHOWCASE_REPORT_TITLE"));
    return page;
}

// Counts down one query per quantity type and builds the report once, after the last answer.
// Without a profile nothing starts and the table stays empty.
void QVReportShowcaseViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    if (!profile_) return;
    // The newest sample of each quantity type, gathered by category.
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // Shared by all result handlers and kept alive by their captures. The mutex covers both the
    // count and the map, so handlers running at the same time cannot lose an entry.
    struct Gather {
        std::mutex mutex;
        size_t pending = 0;
        // The sorted key keeps a category's entries next to each other, which the section building
        // below relies on. Two types with the same category and display name would share one
        // entry, the later one winning.
        std::map<std::pair<int64_t, std::string>, std::string> values;  // (category, type name) → value text
    };
    auto gather = std::make_shared<Gather>();
    std::vector<XJDisplayTypeRef> types;
    for (const auto& type : profile_->displayTypeController()->allDisplayTypes())
        if (std::dynamic_pointer_cast<const XJQuantityType>(type->sampleType())) types.push_back(type);
    // Set to the full count before any query starts. Counting up inside the loop would let an
    // early answer reach zero and finish too soon.
    gather->pending = types.size();
    // The handlers hold the page weakly, so a page closed before the answers arrive can be freed,
    // and no report is written.
    std::weak_ptr<QVReportShowcaseViewController> weak = kq::as<QVReportShowcaseViewController>(shared_from_this());
    auto categories = profile_->displayCategoryController();
    auto units = profile_->unitController();
    auto finish = [weak, gather, categories] {
        KQQueue::main()->async([weak, gather, categories] {
            auto page = weak.lock();
            if (!page) return;
            std::vector<std::pair<std::string, Rows>> sections;
            // -1 is taken to match no category identifier, so the first entry opens a section
            // before sections.back() is used.
            int64_t current = -1;
            // Starts a section whenever the category changes: keys (1, "A"), (1, "B"), (3, "C")
            // give two sections, with two rows and one.
            for (const auto& [key, value] : gather->values) {
                if (key.first != current) {
                    current = key.first;
                    auto category = categories->categoryWithID(current);
                    sections.push_back({category ? category->displayName() : std::string(), {}});
                }
                sections.back().second.push_back({key.second, value});
            }
            page->_writeReport(sections);
        });
    };
    // With no types no handler would ever run, so the report, holding just its title, is made
    // directly.
    if (types.empty()) return finish();
    for (const auto& type : types) {
        // Sorting by end date, descending, with a limit of 1 yields the newest sample.
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type->sampleType(), std::nullopt, 1, {KQSortDescriptor{XJSampleSortIdentifierEndDate, false}},
            [gather, type, units, finish](const auto&, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef) {
                bool last = false;
                {
                    std::lock_guard lock(gather->mutex);
                    // A failed or empty query, or a sample of another kind, gives null here. The
                    // type is then left out of the report, but its query still counts as answered
                    // below.
                    auto quantity = samples && !samples->empty() ? std::dynamic_pointer_cast<const XJQuantitySample>(samples->front()) : nullptr;
                    if (quantity && quantity->quantity()) {
                        auto unit = units ? units->unitForDisplayType(*type) : nullptr;
                        // Falls back to the sample's own unit when no preferred one is found.
                        if (!unit) unit = quantity->quantity()->unit();
                        gather->values[{type->categoryIdentifier(), type->displayName()}] =
                            XJFormattedNumber(quantity->quantity()->doubleValueForUnit(*unit), type->decimalPrecision()) + " " + unit->unitString() +
                            ", " + XJFormattedStringForDate(quantity->endDate());
                    }
                    // Decrementing under the lock lets just one handler see zero: with three types
                    // the count goes 2, 1, 0.
                    last = --gather->pending == 0;
                }
                if (last) finish();
            });
        profile_->healthStore()->executeQuery(query);
    }
}

// Lays out a title, then a heading and "name: value" lines per section. One section with three
// rows takes 34 + 26 + 3 * 18 = 114 points of height.
void QVReportShowcaseViewController::_writeReport(
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& sections) {
    auto report = XJReport::reportWithLetterPageSize();
    auto line = [](const std::string& text, double height, double size) {
        auto content = XJReportBlockContent::blockContentWithName(text);
        content->setHeight(height);
        content->setMinimumHeightNeeded(height);
        // Captures by value because the handler runs when the report is created, after this
        // lambda's arguments are gone.
        content->setRenderHandler([text, height, size](XJReport& r, XJReportBlockContent&, bool) {
            r.prepareToDrawHeight(height);
            auto label = XJReportLabel::initWithFrame({0, 0, r.pageSize().width - 72, height});
            label->setFont(UXFont::systemFontOfSize(size));
            label->setText(text);
            r.drawView(*label);
            // Moves by the same height that was prepared, so the next line starts right below this
            // one.
            r.moveCursorDown(height);
        });
        return content;
    };
    report->addContent(line(QVLocalizedString("SHOWCASE_REPORT_TITLE"), 34, 22));
    for (const auto& [title, rows] : sections) {
        report->addContent(line(title, 26, 15));
        for (const auto& [name, value] : rows) report->addContent(line(name + ": " + value, 18, 11));
    }
    std::shared_ptr<KQData> pdf;
    // The completion handler has to run before this call returns: it fills a local by reference,
    // and that local is read just below.
    report->createReportWithCompletionHandler([&pdf](const std::shared_ptr<KQData>& data) { pdf = data; });
    pages_ = report->totalPages();
    auto manager = KQFileManager::defaultManager();
    const std::string path = manager->temporaryDirectoryForApplication(KQBundle::mainBundle()->bundleIdentifier()) + "/Health-Report.pdf";
    KQErrorRef error;
    if (!pdf || !manager->writeData(*pdf, path, KQDataWritingAtomic | KQDataWritingOwnerOnly, &error)) {
        KQLogError(KQLogDefaultHandle(), "Unable to write the report: %{public}@", error);
        return;
    }
    // Set only after a successful write, since the table uses path_ to decide whether it has rows.
    // After a failure the table stays empty.
    path_ = path;
    if (isViewLoaded()) tableView()->reloadData();
}

int64_t QVReportShowcaseViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return path_ ? 2 : 0; }

// Both branches set both labels, because a reused cell still holds the text of its earlier row.
std::shared_ptr<UXTableViewCell> QVReportShowcaseViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier("QVReportShowcaseCell");
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "QVReportShowcaseCell");
    if (path.row == 0) {
        cell->textLabel()->setText(QVLocalizedString("SHOWCASE_REPORT_FILE"));
        // Shows only the part after the last slash, here "Health-Report.pdf".
        cell->detailTextLabel()->setText(path_ ? path_->substr(path_->rfind('/') + 1) : std::string());
    } else {
        cell->textLabel()->setText(QVLocalizedString("SHOWCASE_REPORT_PAGES"));
        cell->detailTextLabel()->setText(std::to_string(pages_));
    }
    return cell;
}
