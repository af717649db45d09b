#include "platform/kits/mediaui/QOXUIMediaViews.h"

#include "platform/core/KQSelector.h"

std::shared_ptr<QOXUIMediaTableCell> QOXUIMediaTableCell::init() {
    auto cell = std::shared_ptr<QOXUIMediaTableCell>(new QOXUIMediaTableCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Subtitle, "QOXUIMediaTableCell", nullptr);
    return cell;
}

void QOXUIMediaTableCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    if (!specifier) return;
    title_ = specifier->propertyForKey(QOXUISpecifierTitleKey).stringValue();
    subtitle_ = specifier->propertyForKey(QOXUISpecifierSubtitleKey).stringValue();
    artworkCatalog_ = specifier->propertyForKey(QOXUISpecifierArtworkCatalogKey).stringValue();
    setText(title_);
    setDetailText(subtitle_);
    if (auto image = specifier->propertyForKey(QOXUISpecifierPlaceholderImageKey).objectAs<UXImage>()) setImage(image);
    exclamation_ = specifier->propertyForKey(QOXUISpecifierShouldShowExclamationIconKey).boolValue();
    if (specifier->propertyForKey(QOXUISpecifierShouldShowSwitchKey).boolValue()) {
        if (!switch_) {
            switch_ = UXSwitch::init();
            std::weak_ptr<XTSpecifier> row = specifier;
            switch_->addActionForControlEvents(
                [row](UXControl& control) {
                    auto held = row.lock();
                    auto* toggle = dynamic_cast<UXSwitch*>(&control);
                    if (held && toggle) held->performSetter(KQValue(toggle->isOn()));
                },
                UXControlEvents::ValueChanged);
        }
        switch_->setOnAnimated(value.boolValue(), false);
        setAccessoryView(switch_);
    } else {
        setAccessoryView(nullptr);
    }
}

bool QOXUIMediaTableCell::_tapExclamationIcon() {
    const auto& row = specifier();
    if (!exclamation_ || !row) return false;
    KQValue held = row->propertyForKey(QOXUISpecifierIconTargetKey);
    auto weak = held.objectAs<XTWeakReference>();
    auto target = weak ? weak->object() : held.objectValue();
    std::string action = row->propertyForKey(QOXUISpecifierIconActionStringKey).stringValue();
    if (!target || action.empty()) return false;
    KQSelectors::perform(target, action, KQArray{});
    return true;
}

std::shared_ptr<QOXUISyncProgressView> QOXUISyncProgressView::init() {
    auto view = std::shared_ptr<QOXUISyncProgressView>(new QOXUISyncProgressView());
    view->_initWithFrame({});
    view->bar_ = UXProgressView::initWithFrame({});
    view->label_ = UXLabel::initWithFrame({});
    view->addSubview(view->bar_);
    view->addSubview(view->label_);
    return view;
}

void QOXUISyncProgressView::updateWithShouldShowProgressBarProgressProgressText(bool showBar, float progress, std::string text) {
    bar_->setHidden(!showBar);
    bar_->setProgress(progress);
    label_->setText(std::move(text));
}

KQ_REGISTER_CLASS(QOXUIMediaTableCell)
KQ_REGISTER_CLASS(QOXUISyncProgressView)
