/*
 * Supplies the resting offset of full-screen pages, the glyphs and width of the page indicator,
 * and the card frames used around a pivot item. The indicator picks a glyph name from the page
 * number and the local weather setting; the picture is then loaded or drawn, whitened and kept in
 * a process-wide cache guarded by a mutex. Both layouts hold an optional index path: unset, their
 * offsets and frames are the base class's; set, they are worked out from the item size. The card
 * layout records the view's height in prepareLayout, and its frames depend on that.
 */
#include "weather/shell/YBPageLayouts.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/weather/WeatherImages.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(YBPagedFlowLayout)
KQ_REGISTER_CLASS(TabScrollIndicatorView)
KQ_REGISTER_CLASS(YBTransitionCardLayout)

// MARK: - Paged flow layout

std::shared_ptr<YBPagedFlowLayout> YBPagedFlowLayout::init()
{
    auto layout = std::shared_ptr<YBPagedFlowLayout>(new YBPagedFlowLayout());
    layout->horizontal = true;
    // With both spacings at zero, page n starts at exactly n item widths, which the target offset
    // below relies on.
    layout->minimumInteritemSpacing = 0;
    layout->minimumLineSpacing = 0;
    return layout;
}

GRPoint YBPagedFlowLayout::targetContentOffsetForProposedContentOffsetWithScrollingVelocity(GRPoint proposed,
                                                                                           GRPoint velocity)
{
    // A set target overrides both the proposed offset and the velocity. With pages 390 wide, item
    // 2 gives x = 780.
    if (targetIndexPath_) return {itemSize.width * double(targetIndexPath_->item()), 0};
    return UXCollectionViewFlowLayout::targetContentOffsetForProposedContentOffsetWithScrollingVelocity(proposed, velocity);
}

double YBPagedFlowLayout::cityViewPanOffsetForCellIndexPathContentOffset(const YBWeatherCollectionViewCell&, UXIndexPath,
                                                                        GRPoint)
{
    return 0;
}

// MARK: - Page indicator

namespace {

struct GlyphCache {
    std::mutex mutex;
    std::map<std::string, UXImageRef> images;
};

GlyphCache& glyphs()
{
    // Process-wide and never emptied; a test starts as a new process would.
    static GlyphCache cache;
    static std::once_flag once;
    // The hook is added once however often the cache is asked for. It needs no capture because the
    // cache is static.
    std::call_once(once, [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(cache.mutex);
            cache.images.clear();
        });
    });
    return cache;
}

}  // namespace

namespace {

// The app's own glyphs, drawn in white: the page dot, the local weather's arrow and the provider's
// mark (a sun in a rounded frame). None for another name.
std::vector<UXDrawOperation> builtInGlyph(const std::string& name, GRSize size)
{
    auto fill = [](UXGraphicsPath path) {
        UXDrawOperation op;
        op.kind = UXDrawOperation::Kind::FillShape;
        op.shape = std::move(path);
        op.color = UXColor::whiteColor();
        op.colorWasChosen = true;
        return op;
    };
    // The shorter side keeps the framed mark square when the size is not.
    const double w = size.width, h = size.height, side = std::min(w, h);
    if (name == "DivisionDots") {
        UXGraphicsPath dot;
        // A dot 7 across, centred: in a 9 by 9 image it starts at (1, 1). The radius of 3.5 is
        // half its width, which makes the rounded rectangle a circle.
        dot.addRoundedRectByRoundingCornersCornerRadii({(w - 7) / 2, (h - 7) / 2, 7, 7}, ~0u, {3.5, 3.5});
        return {fill(dot)};
    }
    if (name == "Location") {
        UXGraphicsPath arrow;
        // The corners are fractions of the size, so the arrow scales with it. The tip is at the
        // upper right, and the point at (0.45, 0.55) forms the notch between the two tails.
        arrow.moveToPoint({w * 0.9, h * 0.1});
        arrow.addLineToPoint({w * 0.55, h * 0.9});
        arrow.addLineToPoint({w * 0.45, h * 0.55});
        arrow.addLineToPoint({w * 0.1, h * 0.45});
        arrow.closePath();
        return {fill(arrow)};
    }
    if (name == "Titlebar-ShadowPhone") {
        // The shadow under the status bar: dark at the top, gone at the bottom.
        UXDrawOperation shade;
        shade.kind = UXDrawOperation::Kind::LinearGradient;
        shade.color = UXColor::colorWithWhiteAlpha(0, 0.3);
        shade.endColor = UXColor::colorWithWhiteAlpha(0, 0);
        shade.from = {0, 0};
        shade.to = {0, h};
        return {shade};
    }
    if (name == "ProviderLogo") {
        UXGraphicsPath frame, hole, sun;
        frame.addRoundedRectByRoundingCornersCornerRadii({0, 0, side, side}, ~0u, {side * 0.22, side * 0.22});
        UXDrawOperation outline = fill(frame);
        // Turned from a fill into a stroke so the frame is only an outline and the white sun
        // inside it stays visible.
        outline.kind = UXDrawOperation::Kind::StrokeShape;
        outline.lineWidth = 2;
        // Inset by 0.3 of the side and 0.4 wide, so it is centred in the frame; a radius of half
        // its width makes it round. For a side of 20 it starts at 6, is 8 wide and has radius 4.
        sun.addRoundedRectByRoundingCornersCornerRadii({side * 0.3, side * 0.3, side * 0.4, side * 0.4}, ~0u, {side * 0.2, side * 0.2});
        return {outline, fill(sun)};
    }
    return {};
}

}  // namespace

UXImageRef YBBundleImageNamed(const std::string& name, GRSize fallbackSize)
{
    const double scale = UXScreen::mainScreen()->scale();
    // A missing path, unreadable data or data that doesn't decode each fall through to the drawn
    // glyph. The lookup takes a whole-number scale, while the decoded image keeps the exact one.
    if (auto path = KQBundle::pathForImageNamed(name, KQBundle::mainBundle(), int(scale))) {
        if (auto data = KQFileManager::defaultManager()->contentsAtPath(*path))
            if (auto image = UXImage::imageWithDataScale(*data, scale)) return image;
    }
    return UXImage::imageWithOperations(fallbackSize, scale, false, builtInGlyph(name, fallbackSize));
}

UXImageRef YBGlyphInWhiteAtAlpha(const UXImageRef& image, double alpha)
{
    // Recolouring is tried first, and its null result is what leads to the drawing below.
    if (auto recoloured = WeatherImageRecoloredSourceIn(image, UXColor::colorWithWhiteAlpha(1, alpha))) return recoloured;
    if (!image) return nullptr;
    // A glyph drawn by the app is white already: it is drawn at that alpha.
    UXDrawOperation faded;
    faded.kind = UXDrawOperation::Kind::DrawImage;
    faded.image = image;
    faded.rect = {{0, 0}, image->size()};
    faded.alpha = alpha;
    return UXImage::imageWithOperations(image->size(), UXScreen::mainScreen()->scale(), false, {faded});
}

std::shared_ptr<TabScrollIndicatorView> TabScrollIndicatorView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<TabScrollIndicatorView>(new TabScrollIndicatorView());
    view->_initWithFrame(frame);
    return view;
}

UXImageRef TabScrollIndicatorView::glyphImage(const std::string& name, bool current)
{
    // The two states of a glyph differ in alpha, so each has its own key: "Location" and
    // "Location-sel".
    const std::string key = current ? name + "-sel" : name;
    auto& cache = glyphs();
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.images.find(key); found != cache.images.end()) return found->second;
    }
    // Loading and drawing happen without the lock, so two threads may make the same glyph at once.
    // emplace keeps whichever was stored first and returns it, so both callers end up sharing one
    // image.
    UXImageRef source = YBBundleImageNamed(name, {9, 9});
    UXImageRef glyph = YBGlyphInWhiteAtAlpha(source, current ? 1.0 : 0.4);
    std::lock_guard lock(cache.mutex);
    return cache.images.emplace(key, glyph).first->second;
}

size_t TabScrollIndicatorView::_glyphCacheCount()
{
    auto& cache = glyphs();
    std::lock_guard lock(cache.mutex);
    return cache.images.size();
}

namespace {
// The setting is read on each call, so a change shows the next time a glyph is asked for. The
// cache needs no clearing then, as it is keyed by glyph name and not by page.
std::string glyphName(int64_t page)
{
    return page == 0 && WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled() ? "Location" : "DivisionDots";
}
}  // namespace

UXImageRef TabScrollIndicatorView::_pageIndicatorImageForPage(int64_t page) const { return glyphImage(glyphName(page), false); }

UXImageRef TabScrollIndicatorView::_pageIndicatorCurrentImageForPage(int64_t page) const
{
    return glyphImage(glyphName(page), true);
}

double TabScrollIndicatorView::minimumWidth() const
{
    const int64_t pages = numberOfPages();
    if (pages <= 0) return 0;
    const double spacing = _indicatorSpacing();
    double width = 0;
    for (int64_t page = 0; page < pages; ++page) {
        auto glyph = page == currentPage() ? _pageIndicatorCurrentImageForPage(page) : _pageIndicatorImageForPage(page);
        // A null glyph adds no width but still takes its spacing.
        width += (glyph ? glyph->size().width : 0) + spacing;
    }
    // The loop adds a gap after the last glyph too, and it is removed here. Three 9-point glyphs
    // with spacing 7 give 48 - 7 = 41.
    return std::max(0.0, width - spacing);
}

// MARK: - Transition card layout

std::shared_ptr<YBTransitionCardLayout> YBTransitionCardLayout::init()
{
    return std::shared_ptr<YBTransitionCardLayout>(new YBTransitionCardLayout());
}

void YBTransitionCardLayout::prepareLayout()
{
    auto view = collectionView();
    // Set before the base class prepares, so a frame asked for during that pass already uses the
    // new height.
    pivotHeight_ = view ? view->frame().size.height : 0;
    YBCardLayout::prepareLayout();
    // The pivot card grows from the item height to the view's height, and the content must grow by
    // the same difference for the cards below to be reachable. A view 800 high with cards of 100
    // adds 700.
    if (numOfItems() > 0 && pivotIndexPath_) _growContentHeight(pivotHeight_ - itemSize().height);
}

// Cards before the pivot keep their base frame, the pivot is stretched to the view's height, and
// later ones move down by what it gained. With a height of 800, cards of 100 and pivot 1, item 2
// moves down by 700.
GRRect YBTransitionCardLayout::frameForItem(int64_t item) const
{
    GRRect frame = YBCardLayout::frameForItem(item);
    if (!pivotIndexPath_) return frame;
    const int64_t pivot = pivotIndexPath_->item();
    if (item > pivot) {
        frame.origin.y += pivotHeight_ - itemSize().height;
        // When the first card is the pivot, the later ones move down by viewTextTopMargin() less.
        if (pivot == 0) frame.origin.y -= viewTextTopMargin();
    } else if (item == pivot) {
        frame.size.height = pivotHeight_;
    }
    return frame;
}

GRPoint YBTransitionCardLayout::targetContentOffsetForProposedContentOffset(GRPoint proposed)
{
    if (!pivotIndexPath_) return YBCardLayout::targetContentOffsetForProposedContentOffset(proposed);
    // Any pending prepare must run before itemSize() is read below.
    _prepareIfNeeded();
    const int64_t item = pivotIndexPath_->item();
    // The proposed offset is ignored while a pivot is set. With cards of 100 and a margin of 20,
    // item 0 gives 0 and item 2 gives 220.
    return {0, itemSize().height * double(item) + (item >= 1 ? viewTextTopMargin() : 0)};
}
