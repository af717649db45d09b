#include "fitness/workouts/QYNoHeartRateDataViewController.h"

#include <cctype>
#include <cstring>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QYNoHeartRateDataViewController)

namespace {

struct KnowledgeBase {
    std::string host = QYNoHeartRateDataViewController::kDefaultKnowledgeBaseHost;
    std::string article = QYNoHeartRateDataViewController::kDefaultKnowledgeBaseArticle;
};

KnowledgeBase& knowledgeBase() {
    static KnowledgeBase settings;
    return settings;
}

bool isPlainName(const std::string& text, const char* extra) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!std::isalnum(c) && !std::strchr(extra, c)) return false;
    return true;
}

// Lower case, "_" to "-", and anything but letters, digits and "-" percent-encoded.
std::string localeSegment(const std::string& identifier) {
    static const char* hex = "0123456789ABCDEF";
    std::string segment;
    for (unsigned char c : identifier) {
        c = c == '_' ? '-' : static_cast<unsigned char>(std::tolower(c));
        if (std::isalnum(c) || c == '-') {
            segment += char(c);
        } else {
            segment += '%';
            segment += hex[c >> 4];
            segment += hex[c & 15];
        }
    }
    return segment;
}

UXFontRef titleFont() {
    auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(UXFontTextStyleTitle2,
                                                                                                        UXFontDescriptorTraitBold, 0);
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}

std::shared_ptr<UXLabel> pageLabel(UXFontRef font, UXColorRef color, const std::string& key) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setAllowsDefaultTighteningForTruncation(true);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setContentCompressionResistancePriorityForAxis(1000, 1);
    label->setContentHuggingPriorityForAxis(1000, 1);
    label->setText(qy::detail::localizedAppString(key));
    return label;
}

}  // namespace

void QYNoHeartRateDataViewController::_setKnowledgeBaseHostArticle(std::string host, std::string article) {
    knowledgeBase() = {std::move(host), std::move(article)};
}

std::shared_ptr<QYNoHeartRateDataViewController> QYNoHeartRateDataViewController::init() {
    auto page = std::shared_ptr<QYNoHeartRateDataViewController>(new QYNoHeartRateDataViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

std::shared_ptr<UXNavigationController> QYNoHeartRateDataViewController::heartRateModalNavigationController() {
    return UXNavigationController::initWithRootViewController(init());
}

void QYNoHeartRateDataViewController::loadView() {
    UXViewController::loadView();
    urlRetryCount_ = 0;
    auto& view = *this->view();
    view.setBackgroundColor(UXColor::blackColor());
    std::weak_ptr<QYNoHeartRateDataViewController> weak = std::static_pointer_cast<QYNoHeartRateDataViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done,
                                                           [weak](UXBarButtonItem& sender) {
                                                               if (auto page = weak.lock()) page->doneTapped(sender);
                                                           }),
        false);

    auto& safe = *view.safeAreaLayoutGuide();
    containerGuide_ = UXLayoutGuide::init();
    view.addLayoutGuide(containerGuide_);
    auto& guide = *containerGuide_;

    iconImageView_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale("HeartRateNoDataIcon", nullptr, 2));
    iconImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    iconImageView_->setContentHuggingPriorityForAxis(1000, 1);
    iconImageView_->setContentCompressionResistancePriorityForAxis(1000, 1);

    auto title = titleFont();
    auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    titleLabel_ = pageLabel(title, UXColor::whiteColor(), "HEART_RATE_NO_DATA_MODAL_TITLE");
    bodyLabel_ = pageLabel(body, UXColor::whiteColor(), "HEART_RATE_NO_DATA_MODAL_BODY");
    bodyLabel_->setNumberOfLines(0);
    linkLabel_ = pageLabel(body, KVUIMetricColors::energyColors()->nonGradientTextColor(), "HEART_RATE_KB_LINK_TITLE");

    linkButton_ = UXButton::initWithFrame({});
    linkButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    linkButton_->addTargetActionForControlEvents(std::static_pointer_cast<QYNoHeartRateDataViewController>(shared_from_this()),
                                                 &QYNoHeartRateDataViewController::kbLinkTapped, UXControlEvents::TouchUpInside);
    for (const auto& subview : std::initializer_list<std::shared_ptr<UXView>>{iconImageView_, titleLabel_, bodyLabel_, linkLabel_, linkButton_})
        view.addSubview(subview);

    UXLayoutConstraint::activateConstraints({
        guide.centerYAnchor().constraintEqualToAnchor(safe.centerYAnchor()),
        guide.leadingAnchor().constraintEqualToAnchor(safe.leadingAnchor()),
        guide.trailingAnchor().constraintEqualToAnchor(safe.trailingAnchor()),
        iconImageView_->centerXAnchor().constraintEqualToAnchor(guide.centerXAnchor()),
        iconImageView_->topAnchor().constraintEqualToAnchor(guide.topAnchor()),
        titleLabel_->centerXAnchor().constraintEqualToAnchor(guide.centerXAnchor()),
        titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(iconImageView_->bottomAnchor(), title->_scaledValueForValue(44)),
        titleLabel_->leadingAnchor().constraintGreaterThanOrEqualToAnchor(guide.leadingAnchor(), 12),
        titleLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(guide.trailingAnchor(), -12),
        bodyLabel_->centerXAnchor().constraintEqualToAnchor(guide.centerXAnchor()),
        bodyLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(), body->_scaledValueForValue(32)),
        bodyLabel_->leadingAnchor().constraintEqualToAnchor(guide.leadingAnchor(), 12),
        bodyLabel_->trailingAnchor().constraintEqualToAnchor(guide.trailingAnchor(), -12),
        linkLabel_->centerXAnchor().constraintEqualToAnchor(guide.centerXAnchor()),
        linkLabel_->firstBaselineAnchor().constraintEqualToAnchor(bodyLabel_->lastBaselineAnchor(), body->_scaledValueForValue(30)),
        linkLabel_->lastBaselineAnchor().constraintEqualToAnchor(guide.bottomAnchor()),
        linkLabel_->leadingAnchor().constraintGreaterThanOrEqualToAnchor(guide.leadingAnchor(), 12),
        linkLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(guide.trailingAnchor(), -12),
        linkButton_->centerXAnchor().constraintEqualToAnchor(linkLabel_->centerXAnchor()),
        linkButton_->centerYAnchor().constraintEqualToAnchor(linkLabel_->centerYAnchor()),
        linkButton_->heightAnchor().constraintEqualToConstant(44),
        linkButton_->widthAnchor().constraintEqualToAnchor(guide.widthAnchor(), -24),
    });
}

std::optional<KQURL> QYNoHeartRateDataViewController::_constructKBURLWithLocale(const KQLocale& locale) {
    const auto& settings = knowledgeBase();
    const std::string segment = localeSegment(locale.localeIdentifier());
    if (segment.empty() || !isPlainName(settings.host, ".-") || !isPlainName(settings.article, "-_")) return std::nullopt;
    auto url = KQURL::URLWithString("https://" + settings.host + "/" + segment + "/" + settings.article);
    if (!url || url->scheme() != "https" || url->host() != settings.host || url->lastPathComponent() != settings.article)
        return std::nullopt;
    return url;
}

void QYNoHeartRateDataViewController::doneTapped(UXBarButtonItem&) {
    if (auto navigation = navigationController())
        navigation->dismissViewControllerAnimatedCompletion(true, {});
    else
        dismissViewControllerAnimatedCompletion(true, {});
}

void QYNoHeartRateDataViewController::kbLinkTapped(UXControl&) { _openKBURLWithRetry(); }

void QYNoHeartRateDataViewController::_openKBURLWithRetry() {
    std::weak_ptr<QYNoHeartRateDataViewController> weak = std::static_pointer_cast<QYNoHeartRateDataViewController>(shared_from_this());
    // Counted before the open starts: a completion that came at once would otherwise retry for ever.
    const bool giveUpLocale = urlRetryCount_ > 1;
    ++urlRetryCount_;
    if (giveUpLocale) {
        _openKBURLWithLocaleCompletionHandler(*KQLocale::localeWithIdentifier("en_US"), [](bool success) {
            if (!success)
                KQLogError(XJLogActivity(), "Failed to open knowledge base URL for no-heart-rate view with en_US locale. Giving up.");
        });
        return;
    }
    _openKBURLWithLocaleCompletionHandler(*KQLocale::currentLocale(), [weak](bool success) {
        if (success) return;
        KQLogError(XJLogActivity(), "Failed to open knowledge base URL for no-heart-rate view with current locale.");
        if (auto page = weak.lock()) page->_openKBURLWithRetry();
    });
}

void QYNoHeartRateDataViewController::_openKBURLWithLocaleCompletionHandler(const KQLocale& locale, std::function<void(bool)> completion) {
    auto url = _constructKBURLWithLocale(locale);
    if (!url) {
        KQQueue::main()->async([completion = std::move(completion)] {
            if (completion) completion(false);
        });
        return;
    }
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {}, std::move(completion));
}
