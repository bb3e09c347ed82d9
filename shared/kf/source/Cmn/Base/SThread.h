#pragma once

#include <pthread.h>

#include "Cmn/Base/SNoncopyable.h"

namespace KestrinFramework {

// A POSIX thread handle. The destructor joins a running thread when autoJoin is set, else detaches it.
// One owner at a time: it takes no lock.
class SThread : public SNoncopyable {
public:
    explicit SThread(bool autoJoin = true);
    ~SThread();

    // Runs fn(arg) in a new thread; running() tells whether it was created. Not while running().
    void start(void (*fn)(void*), void* arg);
    // Both do nothing unless running. running() stays true after fn has returned, until one of them.
    void join();
    void detach();

    bool running() const;
    pthread_t threadId() const;
    bool isAutoJoin() const;
    void setAutoJoin(bool autoJoin);

    // Blocks the calling thread; a signal cuts the sleep short.
    static void Sleep(unsigned int ms);
    static pthread_t CurrentThreadId();

private:
    struct Impl;
    Impl* m_impl;
};

}  // namespace KestrinFramework
