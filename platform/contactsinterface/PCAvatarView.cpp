#include "platform/contactsinterface/PCAvatarView.h"

KQ_REGISTER_CLASS(PCAvatarView)

std::shared_ptr<PCAvatarView> PCAvatarView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PCAvatarView>(new PCAvatarView());
    view->_initWithFrame(frame);
    return view;
}
