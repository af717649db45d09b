#include "platform/ui/UXTextView.h"

#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(UXTextView)

std::shared_ptr<UXTextView> UXTextView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<UXTextView>(new UXTextView());
    view->_initWithFrame(frame);
    return view;
}

std::optional<std::pair<KQURL, UXRange>> UXTextView::linkAtIndex(size_t index) const
{
    if (!attributedText_ || index >= attributedText_->length()) return std::nullopt;
    UXRange range;
    auto attributes = attributedText_->attributesAtIndex(index, &range);
    if (!attributes.link) return std::nullopt;
    auto url = KQURL::URLWithString(*attributes.link);
    if (!url) return std::nullopt;
    return std::make_pair(*url, range);
}

bool UXTextView::_interactWithLinkAtIndex(size_t index, UXTextItemInteraction interaction)
{
    if (!isUserInteractionEnabled()) return false;
    auto link = linkAtIndex(index);
    if (!link) return false;
    if (auto d = delegate())
        if (!d->textViewShouldInteractWithURLInRangeInteraction(*this, link->first, link->second, interaction))
            return false;
    if (interaction == UXTextItemInteraction::InvokeDefaultAction)
        UXApplication::sharedApplication()->openURLOptionsCompletionHandler(link->first, {});
    return true;
}
