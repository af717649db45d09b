/*
 * Pairs a request with its handler and passes the first response straight to that handler, on the
 * thread that responds; later responses are dropped.
 */
#include "platform/launch/UXTocksetExtensionRequestAction.h"

KQ_REGISTER_CLASS(UXTocksetExtensionRequestAction)

std::shared_ptr<UXTocksetExtensionRequestAction> UXTocksetExtensionRequestAction::initWithRequestWithHandler(
    KQDictionary request, Handler handler) {
    auto action = std::shared_ptr<UXTocksetExtensionRequestAction>(new UXTocksetExtensionRequestAction());
    action->request_ = std::move(request);
    action->handler_ = std::move(handler);
    return action;
}

void UXTocksetExtensionRequestAction::_respondWithResponse(const KQDictionary& response) {
    if (responded_) return;
    // Set before the handler runs, so a handler that responds again from inside its own call
    // returns at once.
    responded_ = true;
    if (auto handler = std::move(handler_)) handler(response);
}
