#pragma once

// A table footer whose last words are a link. Links of the companion app
// ("zizazi") are opened by the footer itself, as sensitive URLs and only on a
// tap; any other link is left to the text view's own handling. Main thread.

#include <memory>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTextView.h"

class QVFooterViewWithLink : public UXTableViewHeaderFooterView, public UXTextViewDelegate {
    KQ_CLASS(QVFooterViewWithLink, UXTableViewHeaderFooterView)

public:
    // The name of the class asked, so each subclass registers under its own.
    template <class Footer = QVFooterViewWithLink>
    static std::string defaultReuseIdentifier() {
        return Footer::kqClass()->name();
    }
    static std::shared_ptr<QVFooterViewWithLink> initWithReuseIdentifierBodyTextLinkTextLink(std::string reuseIdentifier,
                                                                                            const std::string& bodyText,
                                                                                            const std::string& linkText,
                                                                                            const KQURL& link);

    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView& textView, const KQURL& url, UXRange range,
                                                         UXTextItemInteraction interaction) override;

    const std::shared_ptr<UXTextView>& footerTextView() const { return footerTextView_; }
    void setFooterTextView(std::shared_ptr<UXTextView> view) { footerTextView_ = std::move(view); }

protected:
    QVFooterViewWithLink() = default;
    // The initialiser body subclass factories chain to.
    void _initWithReuseIdentifierBodyTextLinkTextLink(std::string reuseIdentifier, const std::string& bodyText,
                                                      const std::string& linkText, const KQURL& link);
    void _setUpFooterTextViewWithBodyTextLinkTextLink(const std::string& bodyText, const std::string& linkText,
                                                      const KQURL& link);
    void _setupConstraints();

private:
    std::shared_ptr<UXTextView> footerTextView_;
};
