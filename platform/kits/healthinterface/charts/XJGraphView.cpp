#include "platform/kits/healthinterface/charts/XJGraphView.h"

KQ_REGISTER_CLASS(XJGraphView)

std::shared_ptr<XJGraphView> XJGraphView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJGraphView>(new XJGraphView());
    view->_initWithFrame(frame);
    return view;
}
