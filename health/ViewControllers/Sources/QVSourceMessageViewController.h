#pragma once

// A plain page with one centred grey message chosen by a style: 1 the app is
// not installed, 2 the watch is paired, 3 it is not, 4 this phone; any other
// style shows nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"

class UXLabel;

class QVSourceMessageViewController : public XJViewController {
    KQ_CLASS(QVSourceMessageViewController, XJViewController)

public:
    static std::shared_ptr<QVSourceMessageViewController> initWithStyle(int64_t style);
    ~QVSourceMessageViewController() override;
    void viewDidLoad() override;
    void _updateFont();
    // The text of a style ("" for an unknown one).
    static std::string messageForStyle(int64_t style);

    int64_t style() const { return style_; }
    const std::shared_ptr<UXLabel>& messageLabel() const { return label_; }

protected:
    QVSourceMessageViewController() = default;

private:
    int64_t style_ = 0;
    std::shared_ptr<UXLabel> label_;
    std::vector<KQObserverToken> observers_;
};
