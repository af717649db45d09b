/*
 * Builds and lays out a section title with a thin key line above it, both driven by the body font.
 * Setters store a value and request layout; layoutSubviews() then derives the frames from the
 * stored padding and baseline offset. A text-size notification renews font and offset together, so
 * title and spacing scale alike.
 */
#include "fitness/awards/QYAchievementsSectionHeaderView.h"

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYAchievementsSectionHeaderView)

double QYAchievementsOnePixel() {
    static const double pixel = 1.0 / UXScreen::mainScreen()->scale();
    return pixel;
}

std::shared_ptr<QYAchievementsSectionHeaderView> QYAchievementsSectionHeaderView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<QYAchievementsSectionHeaderView>(new QYAchievementsSectionHeaderView());
    view->_initWithFrame(frame);
    view->keyLineView_ = UXView::initWithFrame({});
    view->keyLineView_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.5, 1));
    view->addSubview(view->keyLineView_);
    view->label_ = UXLabel::initWithFrame({});
    view->label_->setTextColor(UXColor::whiteColor());
    view->addSubview(view->label_);
    // Needs label_ to exist, as it sets the font on it and stores the baseline offset used by the
    // first layout.
    view->setupLabelFont();
    std::weak_ptr<QYAchievementsSectionHeaderView> weak = view;
    view->observer_ = KQNotificationCenter::defaultCenter().addObserver<QYAchievementsSectionHeaderView>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QYAchievementsSectionHeaderView& header, const KQNotification&) { header.setupLabelFont(); });
    return view;
}

QYAchievementsSectionHeaderView::~QYAchievementsSectionHeaderView() { KQNotificationCenter::defaultCenter().removeObserver(observer_); }

// Computed on each call, so callers see the current text size; a collection view must ask again
// after a change.
GRSize QYAchievementsSectionHeaderView::preferredSize() {
    return {UXScreen::mainScreen()->bounds().width(), UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(50)};
}

void QYAchievementsSectionHeaderView::configureWithSectionName(const std::string& name) {
    label_->setText(name);
    setNeedsLayout();
}

void QYAchievementsSectionHeaderView::setLeadingPadding(double padding) {
    leadingPadding_ = padding;
    setNeedsLayout();
}

void QYAchievementsSectionHeaderView::setHidesKeyLine(bool hides) {
    // Hiding touches no frame, so no layout pass is requested.
    hidesKeyLine_ = hides;
    keyLineView_->setHidden(hides);
}

void QYAchievementsSectionHeaderView::setupLabelFont() {
    auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    label_->setFont(font);
    labelBaselineOffset_ = font->_scaledValueForValue(30);
    setNeedsLayout();
}

void QYAchievementsSectionHeaderView::layoutSubviews() {
    UXCollectionReusableView::layoutSubviews();
    GRRect b = bounds();
    keyLineView_->setFrame({b.x() + leadingPadding_, b.y(), b.width(), QYAchievementsOnePixel()});
    // A practically unlimited size yields the title's natural size, with no wrapping to the
    // header's width.
    GRSize text = label_->sizeThatFits({1e9, 1e9});
    // Sizes the label before its baseline is read. The next line then moves it: with offset 30 and
    // a first baseline of 16, its top lands 14 below the header's.
    label_->setFrame({b.x() + leadingPadding_, 0, text.width, text.height});
    label_->setFrame({b.x() + leadingPadding_, b.y() + labelBaselineOffset_ - label_->firstBaseline(), text.width, text.height});
}
