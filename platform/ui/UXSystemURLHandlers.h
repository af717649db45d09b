#pragma once

// System services that take the URLs of a scheme (the telephony service takes
// its dial URLs). A URL of that scheme opened through the application reaches
// its handler on the next main-queue turn, and the handler's answer goes to
// the opener's completion.

#include <functional>
#include <string>

#include "platform/core/KQURL.h"

using UXSystemURLHandler = std::function<bool(const KQURL& url)>;

void UXRegisterSystemURLHandler(const std::string& scheme, UXSystemURLHandler handler);

namespace kq::detail {
UXSystemURLHandler systemURLHandlerForScheme(const std::string& scheme);
}
