#include "platform/kits/messages/support/QCFileCopier.h"

#include "platform/fs/KQZipArchive.h"

std::shared_ptr<QCFileCopier> QCFileCopier::initWithInputURL(KQURL input, KQURL output, std::string identifier,
                                                             QCFileCopierOperation operation, Completion completion,
                                                             KQQueueRef completionQueue) {
    auto copier = std::shared_ptr<QCFileCopier>(new QCFileCopier(std::move(input), std::move(output)));
    copier->identifier_ = std::move(identifier);
    copier->operation_ = operation;
    copier->completion_ = std::move(completion);
    copier->queue_ = completionQueue ? std::move(completionQueue) : KQQueue::main();
    return copier;
}

void QCFileCopier::start() {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
    }
    auto self = shared_from_this();
    KQQueue::serial("com.orvane.velmora.filecopier")->async([self] {
        bool failed = true;
        if (self->operation_ == QCFileCopierOperation::Zip)
            failed = !KQZipArchive::zipPathToFile(self->input_.path(), self->output_.path());
        {
            std::lock_guard lock(self->mutex_);
            self->error_ = failed;
        }
        self->queue_->async([self] {
            auto completion = std::move(self->completion_);
            self->completion_ = nullptr;
            if (completion) completion(self);
        });
    });
}

bool QCFileCopier::didErrorOccur() const {
    std::lock_guard lock(mutex_);
    return error_;
}
