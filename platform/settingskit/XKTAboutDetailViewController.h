#pragma once

// The settings kit's learn-more page: a title, a glyph, a header text,
// bullets, paragraphs (a heading and a text each) and a footer, shown over
// the page that opened it and closed by its Done button. Its look is ours:
// the setup's dark page, Done at the right of its bar, and below it the
// glyph in the setup tint, the title and the texts, scrolling when they are
// taller than the page. The settings framework's restriction switch and
// regional key variants sit here too.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char XKTAboutTextViewParagraphHeaderKey[] = "XKTAboutTextViewParagraphHeaderKey";
inline constexpr const char XKTAboutTextViewParagraphTextKey[] = "XKTAboutTextViewParagraphTextKey";

class XKTAboutDetailViewController : public UXViewController {
    KQ_CLASS(XKTAboutDetailViewController, UXViewController)

public:
    static std::shared_ptr<XKTAboutDetailViewController> init();

    const std::string& titleString() const { return titleString_; }
    void setTitleString(std::string title) { titleString_ = std::move(title); }
    const UXImageRef& headerGlyph() const { return headerGlyph_; }
    void setHeaderGlyph(UXImageRef glyph) { headerGlyph_ = std::move(glyph); }
    const std::string& headerString() const { return headerString_; }
    void setHeaderString(std::string header) { headerString_ = std::move(header); }
    const std::vector<std::string>& bullets() const { return bullets_; }
    void setBullets(std::vector<std::string> bullets) { bullets_ = std::move(bullets); }
    // Each a dictionary under the two paragraph keys.
    const std::vector<KQDictionary>& paragraphs() const { return paragraphs_; }
    void setParagraphs(std::vector<KQDictionary> paragraphs) { paragraphs_ = std::move(paragraphs); }
    const std::string& footerString() const { return footerString_; }
    void setFooterString(std::string footer) { footerString_ = std::move(footer); }

    void presentWithController(const std::shared_ptr<UXViewController>& controller) {
        presentWithControllerAnimated(controller, true);
    }
    void presentWithControllerAnimated(const std::shared_ptr<UXViewController>& controller, bool animated);
    // `onDismiss` runs once, after Done closed the page.
    void presentWithControllerOnDismiss(const std::shared_ptr<UXViewController>& controller, std::function<void()> onDismiss);
    void donePressed();

    // The views the texts are shown in, made when the view loads: the glyph, the title, the header, one
    // label per bullet, a heading and a text per paragraph, and the footer (none for an empty text).
    const std::shared_ptr<UXButton>& doneButton() const { return doneButton_; }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<UXView>>& textViews() const { return textViews_; }
    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    XKTAboutDetailViewController() = default;

private:
    std::shared_ptr<UXView> bar_;
    std::shared_ptr<UXButton> doneButton_;
    std::shared_ptr<UXScrollView> scrollView_;
    // In order from the top, each with its gap above.
    std::vector<std::shared_ptr<UXView>> textViews_;
    std::vector<double> gaps_;
    std::string titleString_, headerString_, footerString_;
    UXImageRef headerGlyph_;
    std::vector<std::string> bullets_;
    std::vector<KQDictionary> paragraphs_;
    std::function<void()> onDismiss_;
};

// Restrictions of the settings framework: whether they are on (a setting; off by default).
class XTRestrictionsPasscodeController {
public:
    static bool settingEnabled();
    static void _setSettingEnabledForTesting(bool enabled);
};

// Whether the phone is of the regional configuration with texts of its own (a setting; off by default).
bool XTIsMossleafCapable();
void XTSetMossleafCapableForTesting(bool capable);

// The regional variant of a string key: the key itself unless the test face maps it.
std::string LocalizableZQStringKeyForKey(const std::string& key);
void LocalizableZQStringKeySetVariantForTesting(const std::string& key, const std::string& variant);
