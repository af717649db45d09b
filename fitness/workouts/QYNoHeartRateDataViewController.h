#pragma once

// Why a workout has no heart-rate chart: an icon, a title, an explanation
// and a link to the help article on the support site, opened in the
// browser. The article's address is built from a language-region segment
// and the configured host and article only. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/intl/KQLocale.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"

class QYNoHeartRateDataViewController : public UXViewController {
    KQ_CLASS(QYNoHeartRateDataViewController, UXViewController)

public:
    // The support site and its article; a setting (the test face changes it).
    static constexpr const char* kDefaultKnowledgeBaseHost = "support.orvane.example";
    static constexpr const char* kDefaultKnowledgeBaseArticle = "heart-rate-no-data";
    static void _setKnowledgeBaseHostArticle(std::string host, std::string article);

    // A fresh page, the root of a new navigation controller.
    static std::shared_ptr<UXNavigationController> heartRateModalNavigationController();
    static std::shared_ptr<QYNoHeartRateDataViewController> init();

    void loadView() override;
    // https://<host>/<language-region>/<article>; none when the locale gives
    // no segment or the settings are not a plain host and article name.
    static std::optional<KQURL> _constructKBURLWithLocale(const KQLocale& locale);
    void doneTapped(UXBarButtonItem& sender);
    void kbLinkTapped(UXControl& sender);
    void _openKBURLWithRetry();
    // The completion gets whether the address opened, on a later main-queue turn.
    void _openKBURLWithLocaleCompletionHandler(const KQLocale& locale, std::function<void(bool success)> completion);

    const std::shared_ptr<UXLayoutGuide>& containerGuide() const { return containerGuide_; }
    const std::shared_ptr<UXImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& bodyLabel() const { return bodyLabel_; }
    const std::shared_ptr<UXLabel>& linkLabel() const { return linkLabel_; }
    const std::shared_ptr<UXButton>& linkButton() const { return linkButton_; }
    int64_t urlRetryCount() const { return urlRetryCount_; }
    void setUrlRetryCount(int64_t count) { urlRetryCount_ = count; }

protected:
    QYNoHeartRateDataViewController() = default;

private:
    std::shared_ptr<UXLayoutGuide> containerGuide_;
    std::shared_ptr<UXImageView> iconImageView_;
    std::shared_ptr<UXLabel> titleLabel_, bodyLabel_, linkLabel_;
    std::shared_ptr<UXButton> linkButton_;
    int64_t urlRetryCount_ = 0;
};
