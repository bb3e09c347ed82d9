/*
 * Runs a plain function on a POSIX thread and tracks whether that thread still has to be joined or
 * detached. start() passes the function and its argument to the thread in a heap record, and
 * join() or detach() later gives up the handle.
 */
#include "Cmn/Base/SThread.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace KestrinFramework {

struct SThread::Impl {
    pthread_t handle{};
    bool running = false;
    bool autoJoin = true;

    struct StartRecord {
        void (*fn)(void*);
        void* arg;
    };

    static void* ThreadFuncThunk(void* param) {
        // The record belongs to the new thread from here on. It is copied out and deleted before
        // fn runs, so it is freed even if fn never returns.
        StartRecord* record = static_cast<StartRecord*>(param);
        void (*fn)(void*) = record->fn;
        void* arg = record->arg;
        delete record;
        if (fn != nullptr) fn(arg);
        return nullptr;
    }
};

SThread::SThread(bool autoJoin) : m_impl(new Impl) {
    m_impl->autoJoin = autoJoin;
}

SThread::~SThread() {
    // The flag is read at destruction, so setAutoJoin counts until then. Joining blocks until fn
    // has returned.
    if (m_impl->autoJoin) {
        join();
    } else {
        detach();
    }
    delete m_impl;
}

void SThread::start(void (*fn)(void*), void* arg) {
    // On the heap because start() may return before the new thread reads it.
    Impl::StartRecord* record = new Impl::StartRecord{fn, arg};
    m_impl->running = pthread_create(&m_impl->handle, nullptr, &Impl::ThreadFuncThunk, record) == 0;
    if (!m_impl->running) {
        // No thread exists to free the record, so it is freed here.
        delete record;
        m_impl->handle = pthread_t{};
    }
}

void SThread::join() {
    if (!m_impl->running) return;
    pthread_join(m_impl->handle, nullptr);
    m_impl->handle = pthread_t{};
    m_impl->running = false;
}

void SThread::detach() {
    if (!m_impl->running) return;
    pthread_detach(m_impl->handle);
    m_impl->handle = pthread_t{};
    m_impl->running = false;
}

bool SThread::running() const {
    return m_impl->running;
}
pthread_t SThread::threadId() const {
    return m_impl->handle;
}
bool SThread::isAutoJoin() const {
    return m_impl->autoJoin;
}
void SThread::setAutoJoin(bool autoJoin) {
    m_impl->autoJoin = autoJoin;
}

void SThread::Sleep(unsigned int ms) {
    // Microseconds in 64 bits and slept in pieces: a 32-bit product would wrap for long sleeps and
    // usleep need not take a second or more at once.
    constexpr uint64_t kPiece = 500000;
    // 1200 ms becomes 1200000 and is slept as 500000, 500000 and 200000.
    uint64_t remaining = static_cast<uint64_t>(ms) * 1000;
    while (remaining > 0) {
        const uint64_t piece = remaining < kPiece ? remaining : kPiece;
        if (usleep(static_cast<useconds_t>(piece)) != 0 && errno == EINTR) return;  // not resumed
        remaining -= piece;
    }
}

pthread_t SThread::CurrentThreadId() {
    return pthread_self();
}

}  // namespace KestrinFramework
