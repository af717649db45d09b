// Cell parts, reuse registration, visible rows, scrolling and dragging of tables.

#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

const std::shared_ptr<UXView>& UXTableViewCell::contentView()
{
    if (!contentView_) {
        contentView_ = UXView::initWithFrame(bounds());
        contentView_->setOpaque(false);
        insertSubviewAtIndex(contentView_, 0);
    }
    return contentView_;
}

const std::shared_ptr<UXLabel>& UXTableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = UXLabel::initWithFrame(contentView()->bounds());
        if (style_ == UXTableViewCellStyle::Subtitle)
            textLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
        contentView_->addSubview(textLabel_);
    }
    return textLabel_;
}

const std::shared_ptr<UXLabel>& UXTableViewCell::detailTextLabel()
{
    if (!detailTextLabel_) {
        detailTextLabel_ = UXLabel::initWithFrame({});
        if (style_ == UXTableViewCellStyle::Subtitle)
            detailTextLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline));
        contentView()->addSubview(detailTextLabel_);
    }
    return detailTextLabel_;
}

void UXTableViewCell::_updateForCurrentSizeCategory()
{
    for (const auto* label : {&textLabel_, &detailTextLabel_})
        if (*label) (*label)->setFont(UXFont::fontForCurrentContentSizeCategory((*label)->font()));
}

std::shared_ptr<UXTableViewHeaderFooterView> UXTableViewHeaderFooterView::initWithReuseIdentifier(
    std::string reuseIdentifier)
{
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
        insertSubviewAtIndex(contentView_, 0);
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
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    setNeedsLayout();
}

void UXTableViewHeaderFooterView::layoutSubviews()
{
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (contentView_) contentView_->setFrame(bounds());
    if (textLabel_ && contentView_) {
        GRRect inner = contentView_->bounds();
        textLabel_->setFrame(GRRect(15, 0, std::max(0.0, inner.width() - 30), inner.height()));
    }
}

std::shared_ptr<UXTableViewHeaderFooterView> UXTableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier)
{
    auto it = headerFooterFactories_.find(identifier);
    return it == headerFooterFactories_.end() ? nullptr : it->second(identifier);
}

const std::shared_ptr<UXImageView>& UXTableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = UXImageView::initWithImage(nullptr);
        contentView()->addSubview(imageView_);
    }
    return imageView_;
}

// The built-in frames. Default: the text label 15 in from each side, full
// height. Value-one: the image (when it has one) 15 in and centred; the text
// label at its fitting size 15 after the image (or the edge), centred; the
// detail label at its fitting size against the trailing edge less 15, centred.
void UXTableViewCell::layoutSubviews()
{
    if (contentView_) contentView_->setFrame(bounds());
    if (!contentView_) return;
    const GRRect inner = contentView_->bounds();
    if (style_ != UXTableViewCellStyle::Value1) {
        if (textLabel_) textLabel_->setFrame(GRRect(15, 0, std::max(0.0, inner.width() - 30), inner.height()));
        return;
    }
    double x = 15;
    if (imageView_ && imageView_->image()) {
        const GRSize size = imageView_->sizeThatFits(inner.size);
        imageView_->setFrame(GRRect(15, (inner.height() - size.height) / 2, size.width, size.height));
        x = 15 + size.width + 15;
    }
    const double room = std::max(0.0, inner.width() - x - 15);
    if (textLabel_) {
        GRSize size = textLabel_->sizeThatFits(GRSize(room, inner.height()));
        size.width = std::min(size.width, room);
        textLabel_->setFrame(GRRect(x, (inner.height() - size.height) / 2, size.width, size.height));
    }
    if (detailTextLabel_) {
        GRSize size = detailTextLabel_->sizeThatFits(GRSize(room, inner.height()));
        size.width = std::min(size.width, room);
        detailTextLabel_->setFrame(GRRect(inner.width() - 15 - size.width, (inner.height() - size.height) / 2, size.width, size.height));
    }
}

std::shared_ptr<UXTableViewCell> UXTableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    if (auto pool = reusableCells_.find(identifier); pool != reusableCells_.end() && !pool->second.empty()) {
        auto cell = std::move(pool->second.back());
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = cellFactories_.find(identifier);
    return it == cellFactories_.end() ? nullptr : it->second(identifier);
}

std::vector<UXIndexPath> UXTableView::indexPathsForVisibleRows() const
{
    std::vector<UXIndexPath> rows;
    auto* self = const_cast<UXTableView*>(this);
    const double top = contentOffset().y, bottom = top + bounds().height();
    double y = 0;
    for (int64_t section = 0; section < numberOfSections(); ++section)
        for (int64_t row = 0; row < numberOfRowsInSection(section); ++row) {
            const double height = visibleRowsOnly_ ? self->_layoutHeightForRow({section, row}) : 0;
            if (!visibleRowsOnly_ || ((height > 0 ? y + height > top : y >= top) && y < bottom)) rows.push_back({section, row});
            y += height;
        }
    return rows;
}

void UXTableView::scrollToRowAtIndexPathAtScrollPositionAnimated(UXIndexPath path, int64_t position, bool)
{
    scrolledTo_ = std::make_pair(path, position);
}

void UXTableView::_setDragging(bool dragging)
{
    if (dragging == dragging_) return;
    tracking_ = dragging_ = dragging;
    if (dragging)
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

std::shared_ptr<UXView> UXTableViewCell::_builtInAccessoryView() {
    if (accessoryType_ == UXTableViewCellAccessoryType::None) return nullptr;
    if (!builtInAccessoryView_) {
        builtInAccessoryView_ = UXView::initWithFrame({});
        addSubview(builtInAccessoryView_);
    }
    return builtInAccessoryView_;
}
