#pragma once

#include <pthread.h>

#include "Cmn/Base/SNoncopyable.h"

namespace KestrinFramework {

// A plain, non-recursive POSIX mutex: a thread that holds it must not lock it again. Usable from
// static initialisation on. Works with std::lock_guard.
class SMutex : public SNoncopyable {
public:
    SMutex() { pthread_mutex_init(&m_mutex, nullptr); }
    ~SMutex() { pthread_mutex_destroy(&m_mutex); }
    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

}  // namespace KestrinFramework
