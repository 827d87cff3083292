#pragma once

#include <QObject>

#include <functional>
#include <mutex>

// The hand-over from worker threads to the store on the GUI thread. post() may be called from any
// thread; the work runs on the receiver's thread as one queued event per post, in the order posted
// (from one thread, or across threads in the order the posts took the lock). Once closed the
// inbox drops every later post silently; the owner closes it before the receiver is destroyed, and
// Qt discards what was posted but not yet run when the receiver goes. Hold it in a shared_ptr so
// that workers outliving the receiver can still post into it harmlessly.
class MainThreadInbox {
public:
    explicit MainThreadInbox(QObject* receiver) : receiver_(receiver) {}

    void post(std::function<void()> work)
    {
        std::lock_guard lock(mutex_);
        if (receiver_ != nullptr)
            QMetaObject::invokeMethod(receiver_, std::move(work), Qt::QueuedConnection);
    }

    void close()
    {
        std::lock_guard lock(mutex_);
        receiver_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* receiver_;
};
