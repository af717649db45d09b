#pragma once

// A loading row: a centred spinner until the first waiting reason, then the
// reason's text on the left and the spinner on its right, for the cell's life.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVSpinnerTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVSpinnerTableViewCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVSpinnerTableViewCellIdentifier"; }
    static std::shared_ptr<QVSpinnerTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                std::string reuseIdentifier);

    void setWaitingReason(const std::string& reason);
    std::optional<std::string> waitingReason() const;
    void prepareForReuse() override;

    std::shared_ptr<UXView> contentContainerView() const;
    std::shared_ptr<UXActivityIndicatorView> spinner() const;
    std::shared_ptr<UXLabel> waitingReasonLabel() const;

protected:
    QVSpinnerTableViewCell() = default;
    void _initWithStyleReuseIdentifierSpinner(UXTableViewCellStyle style, std::string reuseIdentifier);
    void setupSubviews();
    void setupConstraints();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<UXView> contentContainerView_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    std::shared_ptr<UXLabel> waitingReasonLabel_;
};
