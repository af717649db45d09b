/*
 * Makes a pipe out of an array that is already complete, feeding it from a background task that
 * holds both the pipe and a copy of the array until the last value is in.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"

#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(ZAVResultsPipe)

std::shared_ptr<ZAVResultsPipe> ZAVResultsPipe::init() { return std::shared_ptr<ZAVResultsPipe>(new ZAVResultsPipe()); }

std::shared_ptr<ZAVResultsPipe> ZAVResultsPipe::batcherForArray(const KQArray& array)
{
    auto pipe = init();
    if (array.empty()) {
        pipe->setIsEffectivelyEmpty(true);
        return pipe;
    }
    KQQueue::global()->async([pipe, array] {
        for (const auto& value : array)
            pipe->supplyOneResult(value);
        // Ends the input, and so has to follow the last value.
        pipe->finish();
    });
    return pipe;
}
