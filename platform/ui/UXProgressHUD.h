#pragma once

// A progress panel: a spinning indicator over one line of text, shown inside
// a host view until it is removed. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class UXProgressHUD : public UXView {
    KQ_CLASS(UXProgressHUD, UXView)

public:
    static std::shared_ptr<UXProgressHUD> init();
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    std::optional<std::string> text() const { return label_->text(); }
    void setText(std::optional<std::string> text) { label_->setText(std::move(text)); }
    // Added to `host` with the indicator running.
    void showInView(const std::shared_ptr<UXView>& host);
    const std::shared_ptr<UXLabel>& label() const { return label_; }
    const std::shared_ptr<UXActivityIndicatorView>& indicator() const { return indicator_; }

    // Pictures: the dark rounded box its indicator and label lie on.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXProgressHUD() = default;

private:
    double fontSize_ = 17;
    std::shared_ptr<UXLabel> label_;
    std::shared_ptr<UXActivityIndicatorView> indicator_;
};
