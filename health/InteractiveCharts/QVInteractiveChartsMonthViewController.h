#pragma once

// Stand-in, replaced by the calendar views: the month calendar that marks
// the days holding samples of one type. It keeps what it is given and lets
// its delegate be told of a picked date (`_selectDate`); it draws nothing.

#include <memory>
#include <string>

#include "health/ViewControllers/Today/QVTodayMonthViewControllerDelegate.h"
#include "platform/core/KQPredicate.h"
#include "platform/kits/healthinterface/XJHealthUIViewControllers.h"
#include "platform/stores/health/XJObjectType.h"

class QVProfile;

class QVInteractiveChartsMonthViewController : public XJViewController {
    KQ_CLASS(QVInteractiveChartsMonthViewController, XJViewController)
public:
    static std::shared_ptr<QVInteractiveChartsMonthViewController> initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date);
    const KQDate& date() const { return date_; }
    const XJSampleTypeRef& sampleType() const { return sampleType_; }
    void setSampleType(XJSampleTypeRef type) { sampleType_ = std::move(type); }
    const std::string& sampleColor() const { return sampleColor_; }
    void setSampleColor(std::string color) { sampleColor_ = std::move(color); }
    const KQOptionalPredicate& additionalSamplePredicate() const { return additionalPredicate_; }
    void setAdditionalSamplePredicate(KQOptionalPredicate predicate) { additionalPredicate_ = std::move(predicate); }
    std::shared_ptr<QVTodayMonthViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVTodayMonthViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // What a tap on a day does.
    void _selectDate(const KQDate& date);

protected:
    QVInteractiveChartsMonthViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    KQDate date_;
    XJSampleTypeRef sampleType_;
    std::string sampleColor_;
    KQOptionalPredicate additionalPredicate_;
    std::weak_ptr<QVTodayMonthViewControllerDelegate> delegate_;
};
