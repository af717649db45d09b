#pragma once

// A centred spinner with a message, shown while a connection is made. The
// three operations may be called on any queue: they queue their work onto
// the main queue, where a view or spinner already gone is left alone.

#include <memory>
#include <string>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVSpinnerView : public UXView {
    KQ_CLASS(QVSpinnerView, UXView)

public:
    static std::shared_ptr<QVSpinnerView> init();

    bool isAnimating() const { return spinner_->isAnimating(); }
    void setMessageWhileSpinning(const std::string& message);
    void startSpinner();
    void stopSpinner();

    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<UXLabel>& label() const { return label_; }

protected:
    QVSpinnerView() = default;
    void _setupSubviews();

private:
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    std::shared_ptr<UXLabel> label_;
};
