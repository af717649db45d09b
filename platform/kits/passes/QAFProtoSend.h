#pragma once

// The one way the payment-pass agent sends a pass message: the envelope goes
// to the default paired device with the given priority and options. The
// object and flag arguments are kept for callers' sake and change nothing
// here. When the device link refuses the send, `errorHandler` gets its error
// (one of ours when it gives none) at once and the answer is nullopt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/devicelink/QLXService.h"

inline constexpr const char* QAFErrorDomain = "QAFErrorDomain";
inline constexpr int64_t QAFErrorSendRefused = -1001;

std::optional<std::string> QAFProtoSendWithOptions(const QLXServiceRef& service, const QLXProtobufRef& envelope,
                                                   int64_t priority, const KQValue& object, bool flag,
                                                   const std::function<void(KQErrorRef)>& errorHandler,
                                                   const KQDictionary& options);
