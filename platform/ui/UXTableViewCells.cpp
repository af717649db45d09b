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

void UXTableViewHeaderFooterView::layoutSubviews()
{
    if (contentView_) contentView_->setFrame(bounds());
}

void UXTableViewCell::layoutSubviews()
{
    if (contentView_) contentView_->setFrame(bounds());
    if (textLabel_ && contentView_) {
        GRRect inner = contentView_->bounds();
        // The built-in label sits 15 points in from each side.
        textLabel_->setFrame(GRRect(15, 0, std::max(0.0, inner.width() - 30), inner.height()));
    }
}

std::shared_ptr<UXTableViewCell> UXTableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = cellFactories_.find(identifier);
    return it == cellFactories_.end() ? nullptr : it->second(identifier);
}

std::vector<UXIndexPath> UXTableView::indexPathsForVisibleRows() const
{
    std::vector<UXIndexPath> rows;
    for (int64_t section = 0; section < numberOfSections(); ++section)
        for (int64_t row = 0; row < numberOfRowsInSection(section); ++row) rows.push_back({section, row});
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
