// Cell parts, reuse registration, visible rows, scrolling and dragging of tables.

#include <cmath>

#include "platform/intl/KQLocalizedSearch.h"

#include "platform/ui/UXAppearanceApplying.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXPictureTexts.h"
#include "platform/ui/UXTextMeasurement.h"
#include "platform/ui/UXTableViewVisibleRows.h"
#include "platform/ui/UXTextLayout.h"

// Builds the parts of cells and of header and footer views on first request, lays out and draws
// rows, and draws section titles. Layout and drawing test the stored pointers instead of calling
// the accessors, so a part nobody needs stays unmade. Views a table holds without a superview are
// reached by separate walks, one passing on appearance values and one placing them for a picture.
// Section titles come from a single list that serves both the drawing and the picture's texts, so
// the two agree. The trailing margin of 15 and the accessory widths recur in layout, drawing and
// accessory placement, and must change together.
const std::shared_ptr<UXView>& UXTableViewCell::contentView()
{
    if (!contentView_) {
        contentView_ = UXView::initWithFrame(bounds());
        contentView_->setOpaque(false);
        // Index 0 puts it behind subviews the cell already has, such as the built-in accessory
        // view when that was asked for first.
        insertSubviewAtIndex(contentView_, 0);
    }
    return contentView_;
}

const std::shared_ptr<UXLabel>& UXTableViewCell::textLabel()
{
    if (!textLabel_) {
        // Calling contentView() here also creates the content view, which is why contentView_ can
        // be used directly below.
        textLabel_ = UXLabel::initWithFrame(contentView()->bounds());
        if (style_ == UXTableViewCellStyle::Subtitle)
            textLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
        // Applies a colour given before the label existed. _setBuiltInLabelAppearanceColors covers
        // labels that are already there.
        if (builtInTextColor_) UXSetAppearanceValueOnView(*textLabel_, "textColor", KQValue(builtInTextColor_));
        contentView_->addSubview(textLabel_);
    }
    return textLabel_;
}

const std::shared_ptr<UXLabel>& UXTableViewCell::detailTextLabel()
{
    if (!detailTextLabel_) {
        // Starts with an empty frame. Layout gives it a real one in the Value1 and Value2 styles,
        // and in Subtitle once it has text; other cases leave it as it is.
        detailTextLabel_ = UXLabel::initWithFrame({});
        if (style_ == UXTableViewCellStyle::Subtitle)
            detailTextLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline));
        if (builtInDetailColor_) UXSetAppearanceValueOnView(*detailTextLabel_, "textColor", KQValue(builtInDetailColor_));
        contentView()->addSubview(detailTextLabel_);
    }
    return detailTextLabel_;
}

// Keeps both colours for labels made later and passes them to labels that exist now. A null colour
// leaves an existing label with the value it had.
void UXTableViewCell::_setBuiltInLabelAppearanceColors(UXColorRef text, UXColorRef detail)
{
    builtInTextColor_ = std::move(text);
    builtInDetailColor_ = std::move(detail);
    if (textLabel_ && builtInTextColor_) UXSetAppearanceValueOnView(*textLabel_, "textColor", KQValue(builtInTextColor_));
    if (detailTextLabel_ && builtInDetailColor_) UXSetAppearanceValueOnView(*detailTextLabel_, "textColor", KQValue(builtInDetailColor_));
}

void UXTableViewCell::_updateForCurrentSizeCategory()
{
    // Walks the addresses of the two members, so a label not yet made stays unmade. Each new font
    // is derived from the label's current one, which keeps a font the host has set as the starting
    // point.
    for (const auto* label : {&textLabel_, &detailTextLabel_})
        if (*label) (*label)->setFont(UXFont::fontForCurrentContentSizeCategory((*label)->font()));
}

std::shared_ptr<UXTableViewHeaderFooterView> UXTableViewHeaderFooterView::initWithReuseIdentifier(
    std::string reuseIdentifier)
{
    // A shared pointer owns the view before its set-up runs, so code reached from the initialiser
    // can already use shared_from_this.
    auto view = std::shared_ptr<UXTableViewHeaderFooterView>(new UXTableViewHeaderFooterView());
    view->_initWithReuseIdentifier(std::move(reuseIdentifier));
    return view;
}

void UXTableViewHeaderFooterView::_initWithReuseIdentifier(std::string reuseIdentifier)
{
    _initWithFrame({});
    reuseIdentifier_ = std::move(reuseIdentifier);
}

const std::shared_ptr<UXView>& UXTableViewHeaderFooterView::contentView()
{
    if (!contentView_) {
        contentView_ = UXView::initWithFrame(bounds());
        // Over a background view given first, never under it.
        if (backgroundView_ && backgroundView_->superview().get() == this) insertSubviewAboveSubview(contentView_, backgroundView_);
        else insertSubviewAtIndex(contentView_, 0);
    }
    return contentView_;
}

const std::shared_ptr<UXLabel>& UXTableViewHeaderFooterView::textLabel()
{
    if (!textLabel_) {
        textLabel_ = UXLabel::initWithFrame(contentView()->bounds());
        contentView_->addSubview(textLabel_);
    }
    return textLabel_;
}

void UXTableViewHeaderFooterView::setBackgroundView(std::shared_ptr<UXView> view)
{
    // Null just removes the old background. Passing the same view again takes it out and puts it
    // back at the bottom.
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 keeps it behind a content view made earlier; contentView() handles the opposite
    // order, so the content ends up in front either way.
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    setNeedsLayout();
}

void UXTableViewHeaderFooterView::layoutSubviews()
{
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (contentView_) contentView_->setFrame(bounds());
    if (textLabel_ && contentView_) {
        GRRect inner = contentView_->bounds();
        // Leaves 15 on each side: a view 320 wide gives a label from 15 to 305. Below 30 wide the
        // label's width stops at 0 instead of going negative.
        textLabel_->setFrame(GRRect(15, 0, std::max(0.0, inner.width() - 30), inner.height()));
    }
}

// Appearance values reach what a table holds outside its tree as they reach subviews.

std::shared_ptr<UXView> UXTableViewCell::_appearanceContainer() const
{
    // The superview comes first. A cell the table holds outside its tree falls back to that table,
    // so values meant for views inside a table still find it; without either the result is null.
    if (auto up = superview()) return up;
    return _tableView();
}

void UXTableViewCell::_forEachDetachedSubviewForAppearance(const std::function<void(UXView&)>& visit)
{
    // An accessory that has a superview is met in the ordinary walk over subviews, so it is
    // skipped here.
    if (accessoryView_ && !accessoryView_->superview()) visit(*accessoryView_);
}

void UXTableViewCell::setAccessoryView(std::shared_ptr<UXView> view)
{
    accessoryView_ = std::move(view);
    // The cell must already be owned by a shared pointer, or shared_from_this fails; the accessory
    // therefore cannot be set from a constructor.
    if (accessoryView_) accessoryView_->_setHolder(std::static_pointer_cast<UXView>(shared_from_this()));
    // Values are applied at once just when the accessory is outside the tree and the table can
    // find this cell among its rows. For other cells the accessory is left to the later walks.
    if (accessoryView_ && !accessoryView_->superview())
        if (auto table = _tableView(); table && table->indexPathForCell(*this)) table->_applyAppearanceToHeldView(*accessoryView_);
}

void UXTableView::_forEachDetachedSubviewForAppearance(const std::function<void(UXView&)>& visit)
{
    // Skips empty slots and views with a superview, since the ordinary walk over subviews reaches
    // the latter.
    auto held = [&](const std::shared_ptr<UXView>& view) {
        if (view && !view->superview()) visit(*view);
    };
    held(backgroundView_);
    held(tableHeaderView_);
    held(tableFooterView_);
    for (const auto& [path, cell] : cells_) held(cell);
    // Cells waiting for reuse are visited too. Dequeuing applies no appearance values itself, so a
    // pooled cell left out here could come back with outdated ones.
    for (const auto& [identifier, pool] : reusableCells_)
        for (const auto& cell : pool) held(cell);
    for (const auto& [section, view] : headers_) held(view);
    for (const auto& [section, view] : footers_) held(view);
}

void UXTableView::_hold(UXView& view)
{
    // The holder is recorded even while the table has no window, when the next call applies
    // nothing.
    view._setHolder(std::static_pointer_cast<UXView>(shared_from_this()));
    _applyAppearanceToHeldView(view);
}

void UXTableView::_applyAppearanceToHeldView(UXView& view)
{
    // Does nothing while the table is outside a window, when the view has a superview, or when no
    // appearance values exist.
    if (!window() || view.superview() || !UXAppearanceHasValues()) return;
    auto enclosing = UXAppearanceEnclosingClasses(*this);
    // The table's own class is added to those around it, because the view counts as inside the
    // table although it is not its subview.
    enclosing.push_back(objectClass());
    UXApplyAppearanceToViewTreeInside(view, enclosing);
}

// The background is held and not added as a subview; _forEachDetachedSubviewForPicture gives it
// its frame. Null clears it.
void UXTableView::setBackgroundView(std::shared_ptr<UXView> view)
{
    backgroundView_ = std::move(view);
    if (backgroundView_) _hold(*backgroundView_);
}

void UXTableView::setTableHeaderView(std::shared_ptr<UXView> view)
{
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) _hold(*tableHeaderView_);
}

void UXTableView::setTableFooterView(std::shared_ptr<UXView> view)
{
    tableFooterView_ = std::move(view);
    if (tableFooterView_) _hold(*tableFooterView_);
}

std::shared_ptr<UXTableViewHeaderFooterView> UXTableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier)
{
    // Each call goes to the registered factory, since no pool is consulted for these views, unlike
    // for cells. An identifier without a factory gives null.
    auto it = headerFooterFactories_.find(identifier);
    return it == headerFooterFactories_.end() ? nullptr : it->second(identifier);
}

namespace {

// The cell's own text becomes `text`; its label follows while it still shows what the cell gave it.
void replaceCellText(std::string& held, std::string text, const std::shared_ptr<UXLabel>& label)
{
    // This comparison needs the old text, so it must come before the assignment below. With "A"
    // held and shown, a change to "B" updates the label; if the host had put "X" in the label, "X"
    // stays and just the held text becomes "B". A label without text counts as showing an empty
    // string.
    if (label && label->text().value_or("") == held) label->setText(text);
    held = std::move(text);
}

}  // namespace

void UXTableViewCell::setText(std::string text)
{
    // No label is created here. If there is none yet, the layout requested below makes one once
    // the text is not empty.
    replaceCellText(text_, std::move(text), textLabel_);
    setNeedsLayout();
}

void UXTableViewCell::setDetailText(std::string text)
{
    replaceCellText(detailText_, std::move(text), detailTextLabel_);
    setNeedsLayout();
}

void UXTableViewCell::setImage(UXImageRef image)
{
    image_ = std::move(image);
    if (imageView_ && image_) imageView_->setImage(image_);
    setNeedsLayout();
}

const std::shared_ptr<UXImageView>& UXTableViewCell::imageView()
{
    if (!imageView_) {
        // Made without an image, and layout treats such a view as absent, so asking for the image
        // view alone does not shift the texts.
        imageView_ = UXImageView::initWithImage(nullptr);
        contentView()->addSubview(imageView_);
    }
    return imageView_;
}

namespace {

// How wide the accessory is that the row shows at its trailing edge, 15 in from it (as drawn below).
double accessoryWidthOf(UXTableViewCellAccessoryType type, const std::shared_ptr<UXView>& view)
{
    // The cell's own accessory view takes precedence over the type, matching the drawing code,
    // which draws no built-in accessory when there is one.
    if (view) return view->bounds().width();
    switch (type) {
    case UXTableViewCellAccessoryType::DisclosureIndicator: return 7;
    case UXTableViewCellAccessoryType::Checkmark: return 14;
    case UXTableViewCellAccessoryType::DetailDisclosureButton:
    // The drawn circle is centred 11 inside the margin, so its slot is 22 wide.
    case UXTableViewCellAccessoryType::DetailButton: return 22;
    case UXTableViewCellAccessoryType::None: break;
    }
    return 0;
}

}  // namespace

// The built-in frames. The content view fills the row up to 8 before its accessory, so what a cell
// pins to its content's trailing edge keeps clear of the accessory. The image (when it has one) 15 in
// and centred, the texts after it; they end 15 in from the content's trailing edge, at it (8 before
// the accessory) when there is one. Default: the title across the row. Subtitle: the title over the detail, the
// pair centred. Value one: the title at its width and the detail against the trailing edge, side by
// side and centred, both cut to share the room when they do not fit (the detail keeping up to a third
// of it). Value two: the title right-aligned in a column of the row's first third, the detail after it.
void UXTableViewCell::layoutSubviews()
{
    // Texts and an image given to the cell itself show in its built-in views.
    if (!text_.empty() && (!textLabel_ || textLabel_->text().value_or("").empty())) textLabel()->setText(text_);
    // Fills the label just while it is empty, so text the host put straight into the label is
    // kept.
    if (!detailText_.empty() && (!detailTextLabel_ || detailTextLabel_->text().value_or("").empty())) detailTextLabel()->setText(detailText_);
    if (image_ && (!imageView_ || !imageView_->image())) imageView()->setImage(image_);
    const double accessory = accessoryWidthOf(accessoryType_, accessoryView_);
    // This has to follow the lines above, because making a label or image view may create the
    // content view that is sized here.
    if (contentView_) {
        const GRRect b = bounds();
        // In a row 320 wide with a disclosure indicator of 7 the content is 320 - (7 + 15 + 8) =
        // 290 wide; without an accessory it is the full 320. An accessory view of zero width
        // counts as none.
        contentView_->setFrame({0, 0, std::max(0.0, b.width() - (accessory > 0 ? accessory + 15 + 8 : 0)), b.height()});
    }
    // Labels and the image view are created through contentView(), so without a content view there
    // is nothing left to place.
    if (!contentView_) return;
    const GRRect inner = contentView_->bounds();
    // For a row 320 wide, texts end at 290 with a disclosure indicator, the content view having
    // already stopped short of it, and at 305 without an accessory.
    const double trailing = inner.width() - (accessory > 0 ? 0 : 15);
    const bool detailed = detailTextLabel_ && !detailTextLabel_->text().value_or("").empty();
    // The image (when it has one) 15 in and centred; where the texts start after it.
    auto placeImage = [&] {
        // Written as 15.0 because both returns of the lambda must deduce the same type, double.
        if (!imageView_ || !imageView_->image()) return 15.0;
        const GRSize size = imageView_->sizeThatFits(inner.size);
        imageView_->setFrame(GRRect(15, (inner.height() - size.height) / 2, size.width, size.height));
        // An image 40 wide makes the texts start at 15 + 40 + 15 = 70.
        return 15 + size.width + 15;
    };
    const double x = placeImage();
    const double room = std::max(0.0, trailing - x);
    auto centred = [&](UXLabel& label, double left, double width) {
        // A text taller than the row is cut to the row's height, so the frame's top does not
        // become negative.
        const double height = std::min(inner.height(), label.sizeThatFits({width, 0}).height);
        label.setFrame(GRRect(left, (inner.height() - height) / 2, width, height));
    };
    // A Subtitle cell without detail text falls through to the last line of this method, where the
    // title takes the full height as in the Default style.
    if (style_ == UXTableViewCellStyle::Subtitle && detailed) {
        // The title over the detail, the pair centred on the row, after the image when there is one.
        const double title = textLabel_ ? textLabel_->sizeThatFits(GRSize(room, inner.height())).height : 0;
        const double detail = detailTextLabel_->sizeThatFits(GRSize(room, inner.height())).height;
        // In a row 44 high, a title of 20 over a detail of 16 starts at (44 - 20 - 16) / 2 = 4,
        // and the detail follows at 24.
        const double top = (inner.height() - title - detail) / 2;
        if (textLabel_) textLabel_->setFrame(GRRect(x, top, room, title));
        detailTextLabel_->setFrame(GRRect(x, top + title, room, detail));
        return;
    }
    if (style_ == UXTableViewCellStyle::Value1) {
        constexpr double gap = 8;
        double title = textLabel_ ? textLabel_->sizeThatFits({0, 0}).width : 0;
        double detail = detailed ? detailTextLabel_->sizeThatFits({0, 0}).width : 0;
        // With room 300, title 250 and detail 120, the sum with the gap is 378, too much: the
        // detail keeps 100, the title gets 300 - 108 = 192, and the detail ends at 100. With title
        // 60 and detail 280 the title keeps its 60 and the detail gets 300 - 60 - 8 = 232. The
        // detail is computed last so that it gains what a short title leaves.
        if (title + (detailed ? gap + detail : 0) > room) {
            const double kept = detailed ? std::min(detail, room / 3) : 0;
            title = std::max(0.0, std::min(title, room - (detailed ? gap + kept : 0)));
            detail = std::max(0.0, std::min(detail, room - title - gap));
        }
        if (textLabel_) centred(*textLabel_, x, title);
        // A label without text gets width 0 at the trailing edge.
        if (detailTextLabel_) centred(*detailTextLabel_, trailing - detail, detail);
        return;
    }
    if (style_ == UXTableViewCellStyle::Value2) {
        // With x 15 and room 290 the title's column is 96 wide, rounded down, and the detail runs
        // from 117 for 188, ending at 305. The right alignment is set again at each layout and
        // replaces one the host chose.
        const double column = std::floor(room / 3);
        if (textLabel_) {
            textLabel_->setTextAlignment(UXTextAlignment::Right);
            centred(*textLabel_, x, column);
        }
        if (detailTextLabel_) centred(*detailTextLabel_, x + column + 6, std::max(0.0, room - column - 6));
        return;
    }
    if (textLabel_) textLabel_->setFrame(GRRect(x, 0, room, inner.height()));
}

std::shared_ptr<UXTableViewCell> UXTableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // A pooled cell is preferred and taken off the pool's back, so the pool no longer holds what
    // the caller gets. prepareForReuse is called on such cells here, not on those fresh from a
    // factory.
    if (auto pool = reusableCells_.find(identifier); pool != reusableCells_.end() && !pool->second.empty()) {
        auto cell = std::move(pool->second.back());
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = cellFactories_.find(identifier);
    // Null when the pool has no cell and no factory is registered for the identifier, so callers
    // must check.
    return it == cellFactories_.end() ? nullptr : it->second(identifier);
}

std::vector<UXIndexPath> UXTableView::indexPathsForVisibleRows() const
{
    std::vector<UXIndexPath> rows;
    auto* self = const_cast<UXTableView*>(this);
    const double top = bounds().y(), bottom = bounds().maxY();
    // Without the visible-rows restriction each row of the table is reported, wherever it is
    // scrolled to.
    if (!visibleRowsOnly_) {
        for (int64_t section = 0; section < numberOfSections(); ++section)
            for (int64_t row = 0; row < numberOfRowsInSection(section); ++row) rows.push_back({section, row});
        return rows;
    }
    // Walks down the content adding up heights in display order: table header, then for each
    // section its header, rows and footer. Leaving one out would shift the rows after it.
    double y = self->tableHeaderHeight();
    for (int64_t section = 0; section < numberOfSections(); ++section) {
        y += self->headerHeightOf(section);
        for (int64_t row = 0; row < numberOfRowsInSection(section); ++row) {
            const double height = self->_layoutHeightForRow({section, row});
            // With a visible range of 100 to 500, a row from 56 to 100 merely touches the top and
            // is left out, as is one starting at 500. A row of zero height cannot reach past the
            // top, so it counts when its position lies from 100 up to, but not including, 500.
            if ((height > 0 ? y + height > top : y >= top) && y < bottom) rows.push_back({section, row});
            y += height;
        }
        y += self->footerHeightOf(section);
    }
    return rows;
}

void UXTableView::scrollToRowAtIndexPathAtScrollPositionAnimated(UXIndexPath path, int64_t position, bool)
{
    // Records the request without changing the content offset here. A later call replaces the
    // earlier target, and the animation flag is ignored.
    scrolledTo_ = std::make_pair(path, position);
}

void UXTableView::_setDragging(bool dragging)
{
    // Setting the same state again is ignored, so the delegate hears of a change to dragging once.
    // The end of a drag is not reported from here.
    if (dragging == isDragging()) return;
    UXScrollView::_setDragging(dragging);
    if (dragging)
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UXTableView::_dragSetContentOffset(GRPoint offset)
{
    // An unchanged offset returns early, which spares the delegate a scrollViewDidScroll without
    // movement.
    if (offset == contentOffset()) return;
    UXTableViewScrollToContentOffset(*this, offset);
    if (auto d = UXScrollView::delegate()) d->scrollViewDidScroll(*this);
}

// The width passed on is the table's own, so the content is no wider than the view, while the
// height comes from the table's content.
GRSize UXTableView::_dragContentSize() { return _dragExtentOfContent({bounds().width(), UXTableViewContentHeight(*this)}); }

void UXTableView::_dragWillBegin()
{
    // The base class runs first, so its part of starting the drag is done when the delegate is
    // called.
    UXScrollView::_dragWillBegin();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UXTableView::_dragDidEndDecelerating()
{
    UXScrollView::_dragDidEndDecelerating();
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

std::shared_ptr<UXView> UXTableViewCell::_builtInAccessoryView() {
    if (accessoryType_ == UXTableViewCellAccessoryType::None) return nullptr;
    if (!builtInAccessoryView_) {
        // The view has an empty frame and no look of its own; _drawOverSubviewsInContext draws the
        // accessory from accessoryType_.
        builtInAccessoryView_ = UXView::initWithFrame({});
        addSubview(builtInAccessoryView_);
    }
    return builtInAccessoryView_;
}

bool UXTableViewCell::_showsDetailButton() const {
    // A custom accessory view hides the built-in detail button, so the button counts as shown just
    // without one.
    return !accessoryView_ && (accessoryType_ == UXTableViewCellAccessoryType::DetailButton ||
                               accessoryType_ == UXTableViewCellAccessoryType::DetailDisclosureButton);
}

// Pictures of tables and their rows.

namespace {
UXColorRef separatorColorOf(UXTableView* table)
{
    // The colour set on the table wins over the appearance value, and a fixed grey is the last
    // resort, also for a cell without a table.
    if (table && table->metrics().separatorColor) return table->metrics().separatorColor;
    if (table && table->_appearanceSeparatorColor()) return table->_appearanceSeparatorColor();
    return UXColor::colorWithRedGreenBlueAlpha(0.78, 0.78, 0.8, 1);
}
}  // namespace

UXFontRef UXTableViewFooterTitleFont() { return UXFont::systemFontOfSize(13); }

// Titles of grouped headers use this grey as well, so changing it affects more than footers.
UXColorRef UXTableViewFooterTitleColor() { return UXColor::colorWithRedGreenBlueAlpha(0.43, 0.43, 0.45, 1); }

namespace {
// A section's title the table draws in its header's or footer's room (where no view of the section's
// stands there): in the table's drawing coordinates, the room it shows in and the rectangle its text is
// drawn in.
struct SectionTitle {
    bool header = true;
    std::string text;  // as drawn
    std::string given;  // as the table gives it (a grouped table draws it in capitals)
    UXAttributedStringRef drawn;
    GRRect room, rect;
    // Set for footers, whose text may take several lines; a header's title is drawn and measured
    // as one line.
    bool wraps = false;
};

std::vector<SectionTitle> sectionTitlesShown(UXTableView& table)
{
    std::vector<SectionTitle> titles;
    const GRSize size = table.bounds().size;
    const bool grouped = table.style() == UXTableViewStyle::Grouped;
    const GRPoint offset = table.bounds().origin;
    // Turns a content rectangle into drawing coordinates, or into nothing when it is empty or out
    // of view. With an offset of 100, a header from 90 to 118 is still partly visible and comes
    // out at y -10.
    auto shownRect = [&](GRRect rect) {
        const bool shows = rect.height() > 0 && rect.maxY() > offset.y && rect.y() < offset.y + size.height;
        return shows ? std::optional<GRRect>(GRRect{rect.x() - offset.x, rect.y() - offset.y, rect.width(), rect.height()}) : std::nullopt;
    };
    const double inset = kq::detail::kTableTitleInset;
    const UXColorRef grey = UXTableViewFooterTitleColor();
    for (int64_t section = 0; section < table.numberOfSections(); ++section) {
        auto shown = shownRect(table.rectForHeaderInSection(section));
        // The title is asked for when the header is in view and no view of the section's stands
        // there, since such a view takes the title's place.
        auto title = shown && !table.headerViewForSection(section) ? table.titleForHeaderInSection(section) : std::nullopt;
        // Leaving out empty titles also ensures that the users of this list can read the
        // attributes at index 0.
        if (title && !title->empty()) {
            SectionTitle t;
            t.room = *shown;
            // A grouped table's section titles stand in capitals, as the platform shows them.
            t.given = *title;
            t.text = grouped ? KQLocalizedUppercaseString(*title) : *title;
            UXTextAttributes attributes = UXTextAttributes::withFont(grouped ? UXFont::systemFontOfSize(13)
                                                                             : UXFont::systemFontOfSizeWeight(15, UXFontWeight::Semibold));
            attributes.foregroundColor = grouped ? grey : UXColor::blackColor();
            if (auto delegate = table.delegate())
                if (auto colour = delegate->tableViewColorForHeaderTitleInSection(table, section)) attributes.foregroundColor = colour;
            t.drawn = UXAttributedString::initWithString(t.text, attributes);
            // The grouped title takes a strip 18 high that ends 6 above the header's bottom: a
            // header from 100 to 140 has its text from 116 to 134.
            t.rect = grouped ? GRRect{inset, shown->maxY() - 24, shown->width() - 2 * inset, 18}
                             : GRRect{inset, shown->y(), shown->width() - 2 * inset, shown->height()};
            titles.push_back(std::move(t));
        }
        shown = shownRect(table.rectForFooterInSection(section));
        title = shown && !table.footerViewForSection(section) ? table.titleForFooterInSection(section) : std::nullopt;
        if (title && !title->empty()) {
            // Capping the padding at a quarter of the height leaves at least half for the text: a
            // footer 20 high loses at most 5 at the top and 5 at the bottom.
            const double padding = std::min(kq::detail::kTableFooterTitlePadding, shown->height() / 4);
            SectionTitle t;
            t.header = false;
            t.text = t.given = *title;
            t.drawn = UXAttributedString::initWithString(*title, {.font = kq::detail::tableFooterTitleFont(), .foregroundColor = grey});
            t.room = *shown;
            t.rect = {inset, shown->y() + padding, shown->width() - 2 * inset, shown->height() - 2 * padding};
            t.wraps = true;
            titles.push_back(std::move(t));
        }
    }
    return titles;
}
}  // namespace

void UXTableView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    const bool grouped = style_ == UXTableViewStyle::Grouped;
    // The default fill is for tables without a background colour of their own.
    if (!backgroundColor())
        kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, grouped ? UXColor::groupTableViewBackgroundColor() : UXColor::whiteColor());
    // Section titles in the headers' and footers' room (a section's own header or footer view is shown over it).
    for (const auto& title : sectionTitlesShown(*this)) {
        if (title.wraps) {
            kq::detail::drawWrappedTextInRect(context, title.drawn, title.rect);
            continue;
        }
        // A plain table's header stands on a band of its own.
        if (!grouped) kq::detail::fillRoundedRect(context, title.room, 0, UXColor::colorWithWhiteAlpha(0.97, 1));
        // Font and colour are read back from the prepared text, so a colour chosen by the delegate
        // is the one drawn.
        const auto attributes = title.drawn->attributesAtIndex(0);
        kq::detail::drawTextInRect(context, title.text, attributes.font, attributes.foregroundColor, title.rect);
    }
}

std::vector<UXPictureText> UXTableViewSectionTitlesForPicture(UXTableView& table)
{
    std::vector<UXPictureText> texts;
    const GRSize size = table.bounds().size;
    if (size.width <= 0 || size.height <= 0) return texts;
    for (const auto& title : sectionTitlesShown(table)) {
        const UXFontRef font = title.drawn->attributesAtIndex(0).font;
        if (!title.wraps) {
            // Measured as drawn; named as given, so that a title drawn in capitals reads as the words it is.
            auto shown = UXPictureText::single(title.header ? "header" : "footer", title.text, font, title.rect, false);
            shown.text = title.given;
            texts.push_back(std::move(shown));
            continue;
        }
        // Wrapped at its width, as many lines as its room holds drawn.
        UXPictureText shown;
        shown.role = title.header ? "header" : "footer";
        shown.text = title.text;
        shown.frame = title.rect;
        shown.points = font->pointSize();
        const auto lines = UXBreakTextIntoLines(title.text, font, title.rect.width());
        double widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, UXAttributedString::initWithString(title.text.substr(line.range.location, line.range.length),
                                                                         UXTextAttributes::withFont(font))
                                          ->size()
                                          .width);
        // The needed height may exceed the frame's: three lines of 16 need 48 even in a room of
        // 30, which shows that the text does not fit. The width is capped at the frame's because
        // the text wraps there.
        shown.needed = {std::min(widest, title.rect.width()), double(lines.size()) * font->lineHeight()};
        texts.push_back(std::move(shown));
    }
    return texts;
}

void UXTableView::_forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    if (backgroundView_ && !backgroundView_->superview()) {
        // The background is placed at the origin with no offset, so it stays put while the rows
        // scroll.
        backgroundView_->setFrame({{0, 0}, size});
        backgroundView_->layoutIfNeeded();
        visit(*backgroundView_, {0, 0});
    }
    // Rows, headers and footers lie in the content, whose visible area the bounds are.
    const GRPoint content = bounds().origin;
    auto show = [&](const std::shared_ptr<UXView>& view, GRRect rect) {
        if (!view || view->superview() || rect.height() <= 0 || rect.maxY() <= content.y || rect.y() >= content.y + size.height)
            return;
        // The frame stays in content coordinates, and the content origin goes along with the
        // visit. At an origin of 100, a header at 120 therefore appears 20 below the table's top.
        view->setFrame(rect);
        view->layoutIfNeeded();
        visit(*view, content);
    };
    show(tableHeaderView_, _rectForTableHeaderView());
    kq::detail::forEachVisibleTableCell(*this, [&](UXTableViewCell& cell) { visit(cell, content); });
    for (int64_t section = 0; section < numberOfSections(); ++section) {
        // A view in a titled header's or footer's place stands for its title (the table draws none there).
        const GRRect header = rectForHeaderInSection(section);
        if (auto view = header.height() > 0 ? headerViewForSection(section) : nullptr) {
            view->_setPictureTitle(titleForHeaderInSection(section));
            show(view, header);
        }
        const GRRect footer = rectForFooterInSection(section);
        if (auto view = footer.height() > 0 ? footerViewForSection(section) : nullptr) {
            view->_setPictureTitle(titleForFooterInSection(section));
            show(view, footer);
        }
    }
    show(tableFooterView_, _rectForTableFooterView());
}

void UXTableViewCell::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    auto table = _tableView();
    // Rows of a grouped table get white to stand out from the grouped background; in a plain table
    // the table's own background shows through.
    if (!backgroundColor() && table && table->style() == UXTableViewStyle::Grouped)
        kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, UXColor::whiteColor());
    if (selectionStyle_ == UXTableViewCellSelectionStyle::None || !table) return;
    const auto path = table->indexPathForCell(*this);
    const auto highlighted = table->_indexPathsForHighlightedRows();
    // A selected or highlighted row shows its selected background view's colour, else the host's highlight, else the
    // platform's grey.
    const UXColorRef chosen = selectedBackgroundView_ ? selectedBackgroundView_->backgroundColor() : nullptr;
    // The path is tested first because two empty optionals compare equal: a cell not in the table
    // would otherwise look selected whenever no row is.
    if (path && (table->indexPathForSelectedRow() == path || std::find(highlighted.begin(), highlighted.end(), *path) != highlighted.end()))
        kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0,
                                    chosen ? chosen : selectionColor_ ? selectionColor_ : UXColor::colorWithWhiteAlpha(0.85, 1));
}

void UXTableViewCell::_drawOverSubviewsInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    auto table = _tableView();
    if (!accessoryView_) {
        // The row's own tint, else what its table inherits.
        const UXColorRef tint = kq::detail::effectiveTintColor(*this);
        const double midY = size.height / 2;
        switch (accessoryType_) {
        case UXTableViewCellAccessoryType::DisclosureIndicator:
            // In a row 320 by 44 the chevron covers 298 to 305 across and 15.5 to 28.5 down, 8
            // beyond the end of the content view at 290.
            kq::detail::drawChevron(context, {size.width - 15 - 7, midY - 6.5, 7, 13}, false, UXColor::colorWithRedGreenBlueAlpha(0.78, 0.78, 0.8, 1),
                                    2);
            break;
        case UXTableViewCellAccessoryType::Checkmark:
            kq::detail::drawCheckmark(context, {size.width - 15 - 14, midY - 5.5, 14, 11}, tint, 2);
            break;
        case UXTableViewCellAccessoryType::DetailDisclosureButton:
        case UXTableViewCellAccessoryType::DetailButton:
            kq::detail::strokeCircle(context, {size.width - 15 - 11, midY}, 10, tint, 1);
            kq::detail::drawTextInRect(context, "i", UXFont::systemFontOfSizeWeight(14, UXFontWeight::Semibold), tint,
                                       {size.width - 15 - 21, midY - 10, 20, 20}, UXTextAlignment::Center);
            break;
        case UXTableViewCellAccessoryType::None: break;
        }
    }
    if (const auto path = showingDeleteConfirmation_ && table ? table->indexPathForCell(*this) : std::nullopt) {
        // The delete button over the row's trailing end, its title the delegate's.
        const std::string title = table->_titleForDeleteConfirmationButtonForRow(*path);
        const UXFontRef font = UXFont::systemFontOfSize(17);
        // The button is its title plus 15 on each side, so a title 50 wide gives 80, but it is no
        // wider than the row. Being drawn after the accessory, it covers it.
        const double width = std::min(size.width, UXTextBoundingSizeWithLineFragments(title, font, {size.width, 0}).width + 2 * 15);
        const GRRect button{size.width - width, 0, width, size.height};
        kq::detail::fillRoundedRect(context, button, 0, UXColor::systemRedColor());
        kq::detail::drawTextInRect(context, title, font, UXColor::whiteColor(), button, UXTextAlignment::Center);
    }
    // This ends the drawing for tables without separators, section edges included. A cell without
    // a table still gets its line.
    if (table && table->metrics().separatorStyle == 0) return;
    const UXColorRef colour = separatorColorOf(table.get());
    // Works on a copy, as the last row of a grouped section clears the inset below and the cell's
    // own setting must survive.
    UXEdgeInsets inset = separatorInset_;
    // A grouped section's edges span the row's width, each as the delegate allows.
    if (const auto path = table && table->style() == UXTableViewStyle::Grouped ? table->indexPathForCell(*this) : std::nullopt) {
        const auto d = table->delegate();
        if (path->row == 0 && (!d || d->tableViewShouldDrawTopSeparatorForSection(*table, path->section)))
            kq::detail::strokeLine(context, {0, 0.25}, {size.width, 0.25}, colour, 0.5);
        // Rows count from 0, so the last of three is row 2. A section with a single row passes
        // both tests and gets both edges.
        if (path->row == table->numberOfRowsInSection(path->section) - 1) {
            if (d && !d->tableViewShouldDrawBottomSeparatorForSection(*table, path->section)) return;
            inset = {};
        }
    }
    kq::detail::strokeLine(context, {inset.left, size.height - 0.25}, {size.width - inset.right, size.height - 0.25}, colour, 0.5);
}

void UXTableViewCell::_forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit)
{
    if (!accessoryView_ || accessoryView_->superview()) return;
    // At the trailing edge, centred on the row.
    const GRSize size = accessoryView_->bounds().size;
    const GRPoint centre{bounds().width() - 15 - size.width / 2, bounds().height() / 2};
    // Passes the difference between the accessory's own centre and the wanted one, so its frame is
    // left untouched. In a row 320 by 44, an accessory 40 wide belongs at (285, 22); with its own
    // centre at (20, 10) the offset is (-265, -12).
    visit(*accessoryView_, {accessoryView_->center().x - centre.x, accessoryView_->center().y - centre.y});
}
