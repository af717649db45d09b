#include "platform/kits/telephonyinterface/KJView.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"

std::shared_ptr<KJView> KJView::init()
{
    auto view = std::shared_ptr<KJView>(new KJView());
    view->_initWithFrame({});
    return view;
}

KJView::~KJView() { KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_); }

void KJView::_initWithFrame(GRRect frame)
{
    UXView::_initWithFrame(frame);
    commonInit();
    setNeedsUpdateConstraints();
}

void KJView::commonInit()
{
    std::weak_ptr<KJView> weak = std::static_pointer_cast<KJView>(shared_from_this());
    sizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<KJView>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](KJView& view, const KQNotification&) { view.contentSizeCategoryChanged(); });
}

void KJView::contentSizeCategoryChanged()
{
    updateFonts();
    updateConstraintsConstants();
    setNeedsUpdateConstraints();
}

void KJView::unloadConstraints()
{
    constraintsLoaded_ = false;
    setNeedsUpdateConstraints();
}

void KJView::updateConstraints()
{
    UXView::updateConstraints();
    if (constraintsLoaded_) return;
    loadConstraints();
    constraintsLoaded_ = true;
    updateConstraintsConstants();
}

bool KJView::isAccessiblityConstraintsEnabled() const
{
    auto application = UXApplication::sharedApplication();
    return application && UXContentSizeCategoryIsAccessibilityCategory(application->preferredContentSizeCategory());
}

std::shared_ptr<KJActionButton> KJActionButton::button()
{
    auto made = std::shared_ptr<KJActionButton>(new KJActionButton());
    made->_initWithFrame({0, 0, 28, 28});
    made->_setButtonType(UXButtonType::System);
    return made;
}

GRSize KJActionButton::sizeThatFits(GRSize size) const
{
    (void)size;
    return {28, 28};
}

KQ_REGISTER_CLASS(KJBadgeView)

namespace {
constexpr double kBadgeInsetX = 5, kBadgeInsetY = 1;
}  // namespace

std::shared_ptr<KJBadgeView> KJBadgeView::initWithTitle(const std::string& title)
{
    auto badge = std::shared_ptr<KJBadgeView>(new KJBadgeView());
    badge->_initWithFrame({});
    badge->titleLabel_ = UXLabel::initWithFrame({});
    badge->titleLabel_->setFont(KJFonts::shortFootnoteFont());
    badge->titleLabel_->setTextColor(UXColor::systemGrayColor());
    badge->addSubview(badge->titleLabel_);
    badge->setCornerRadius(4);
    badge->setBackgroundColor(UXColor::colorWithWhiteAlpha(0, 0.06));
    badge->setTitle(title);
    return badge;
}

void KJBadgeView::setTitle(const std::string& title)
{
    titleLabel_->setText(title);
    setNeedsLayout();
}

GRSize KJBadgeView::sizeThatFits(GRSize size) const
{
    GRSize text = titleLabel_->sizeThatFits(size);
    return {text.width + 2 * kBadgeInsetX, text.height + 2 * kBadgeInsetY};
}

void KJBadgeView::layoutSubviews()
{
    UXView::layoutSubviews();
    titleLabel_->setFrame(bounds().insetBy(kBadgeInsetX, kBadgeInsetY));
}

namespace KJFonts {
namespace {
UXFontRef tight(const char* style, uint32_t traits)
{
    return UXFont::fontWithDescriptorSize(UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
                                              style, traits | UXFontDescriptorTraitTightLeading, 0),
                                          0);
}
}  // namespace

UXFontRef shortBodyFont() { return tight(UXFontTextStyleBody, 0); }
UXFontRef shortEmphasizedBodyFont() { return tight(UXFontTextStyleBody, UXFontDescriptorTraitBold); }
UXFontRef shortSubheadlineFont() { return tight(UXFontTextStyleSubheadline, 0); }
UXFontRef shortFootnoteFont() { return tight(UXFontTextStyleFootnote, 0); }
}  // namespace KJFonts
