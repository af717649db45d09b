#pragma once

// Frames on a link (internal): a binary property-list dictionary whose "t"
// says what it is. Arguments and message bodies inside are keyed archives.
//   call   "sel", "rid" (0: no reply wanted), "args"
//   reply  "rid", "args"
//   fail   "rid", "code", "reason"
//   msg    "body", "rid" (a reply is wanted), "re" (answers that rid)

#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

namespace kq::detail {

std::optional<KQData> qipcEncodeFrame(const KQDictionary& frame);
// nullopt for anything that is not a frame dictionary.
std::optional<KQDictionary> qipcDecodeFrame(const KQData& data);
// A link's check of a frame it is about to hand, as these same bytes, to its endpoint on
// this thread: the decoded frame is kept until qipcForgetCheckedFrame, and the endpoint's
// qipcDecodeFrame of the same bytes takes it instead of decoding them again.
bool qipcCheckFrame(const KQData& data);
void qipcForgetCheckedFrame();
KQErrorRef qipcError(int64_t code, const std::string& reason);
const KQLogHandle& qipcLog();

}  // namespace kq::detail
