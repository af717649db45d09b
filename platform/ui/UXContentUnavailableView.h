#pragma once

// The empty state a page shows over its content: a centred title in one of
// the toolkit's styles (0 plain, 1 the large grey title of an empty list),
// its label filling the view's bounds.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class UXContentUnavailableView : public UXView {
    KQ_CLASS(UXContentUnavailableView, UXView)

public:
    static std::shared_ptr<UXContentUnavailableView> initWithFrameTitleStyle(GRRect frame, std::string title, int64_t style);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    int64_t style() const { return style_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return label_; }

protected:
    UXContentUnavailableView() = default;

private:
    std::string title_;
    int64_t style_ = 0;
    std::shared_ptr<UXLabel> label_;
};
