#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Cmn/Base/SSharedPtr.h"

using KestrinFramework::SSharedPtr;
using KestrinFramework::SSPCountedBase;

namespace {

struct Tracked {
    explicit Tracked(std::atomic<int>& destroyed) : destroyed(destroyed) {}
    ~Tracked() { ++destroyed; }
    std::atomic<int>& destroyed;
    int value = 7;
};

// A block that reports its disposal and its deletion.
class CountingBlock : public SSPCountedBase {
public:
    CountingBlock(std::atomic<int>& disposed, std::atomic<int>& deleted, std::atomic<bool>& alive)
        : m_disposed(disposed), m_deleted(deleted), m_alive(alive) {}
    ~CountingBlock() override { ++m_deleted; }
    void dispose() override {
        m_alive = false;
        ++m_disposed;
    }

private:
    std::atomic<int>& m_disposed;
    std::atomic<int>& m_deleted;
    std::atomic<bool>& m_alive;
};

TEST(SharedPtr, CountsAndDisposesOnce) {
    std::atomic<int> destroyed{0};
    {
        SSharedPtr<Tracked> a(new Tracked(destroyed));
        EXPECT_EQ(a.getUseCount(), 1u);
        {
            SSharedPtr<Tracked> b(a);
            EXPECT_EQ(a.getUseCount(), 2u);
            EXPECT_EQ(b->value, 7);
            EXPECT_TRUE(a == b);
        }
        EXPECT_EQ(a.getUseCount(), 1u);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    SSharedPtr<Tracked> last(new Tracked(destroyed));
    last.reset(nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(last);
    EXPECT_EQ(last.getUseCount(), 0u);
    last.reset();  // empty: releases nothing
    EXPECT_EQ(destroyed, 2);

    // reset installs the new object before releasing the old.
    SSharedPtr<Tracked> replaced(new Tracked(destroyed));
    replaced.reset(new Tracked(destroyed));
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(replaced);

    SSharedPtr<Tracked> empty;
    SSharedPtr<Tracked> moved(std::move(replaced));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(moved.getUseCount(), 1u);
    moved = empty;
    EXPECT_EQ(destroyed, 4);
}

TEST(SharedPtr, AssignmentTakesTheNewReferenceFirst) {
    struct Node {
        SSharedPtr<Node> next;
        int id = 0;
    };
    SSharedPtr<Node> head(new Node);
    head->next.reset(new Node);
    head->next->id = 2;
    // The old head owns the source of the copy: releasing it first would read a destroyed pointer.
    head = head->next;
    EXPECT_EQ(head->id, 2);
    EXPECT_EQ(head.getUseCount(), 1u);

    SSharedPtr<Node>& alias = head;
    head = alias;
    EXPECT_EQ(head.getUseCount(), 1u);
    EXPECT_EQ(head->id, 2);
}

TEST(SharedPtr, AddRefLockOnDisposedBlock) {
    std::atomic<int> disposed{0}, deleted{0};
    std::atomic<bool> alive{true};
    auto* block = new CountingBlock(disposed, deleted, alive);
    block->weakAddRef();
    block->release();
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_FALSE(block->addRefLock());
    EXPECT_EQ(block->getUseCount(), 0u);
    block->weakRelease();
    EXPECT_EQ(deleted, 1);
}

// Copies made in one thread and dropped in another, while the first owner goes away.
TEST(SharedPtrThreads, CopiesAcrossThreadsDisposeOnce) {
    std::atomic<int> destroyed{0};
    SSharedPtr<Tracked> source(new Tracked(destroyed));
    std::mutex handOverLock;
    std::vector<SSharedPtr<Tracked>> handOver;
    std::atomic<bool> producersDone{false};

    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t) {
        SSharedPtr<Tracked> own(source);
        producers.emplace_back([own, &handOverLock, &handOver] {
            for (int i = 0; i < 20000; ++i) {
                SSharedPtr<Tracked> copy(own);
                SSharedPtr<Tracked> other;
                other = copy;
                if (i % 4 == 0) {
                    std::lock_guard<std::mutex> guard(handOverLock);
                    handOver.push_back(std::move(other));
                }
            }
        });
    }
    std::thread consumer([&] {
        for (;;) {
            // Read the flag before taking the list: whatever was handed over before the flag was set
            // is then in this take or an earlier one.
            const bool done = producersDone;
            std::vector<SSharedPtr<Tracked>> taken;
            {
                std::lock_guard<std::mutex> guard(handOverLock);
                taken.swap(handOver);
            }
            if (taken.empty() && done) return;
            for (const SSharedPtr<Tracked>& p : taken) EXPECT_EQ(p->value, 7);
        }
    });
    source.reset();
    for (std::thread& t : producers) t.join();
    producersDone = true;
    consumer.join();
    EXPECT_EQ(destroyed, 1);
}

// Weak holders promote themselves while the last owner goes away: no promotion succeeds after the
// disposal, the object is disposed once and the block deleted once.
TEST(SharedPtrThreads, AddRefLockRacesWithTheLastRelease) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> disposed{0}, deleted{0};
        std::atomic<bool> alive{true};
        std::atomic<bool> sawDead{false};
        auto* block = new CountingBlock(disposed, deleted, alive);
        std::vector<std::thread> holders;
        for (int t = 0; t < 3; ++t) {
            block->weakAddRef();
            holders.emplace_back([block, &alive, &sawDead] {
                for (int i = 0; i < 2000; ++i) {
                    if (!block->addRefLock()) break;
                    if (!alive) sawDead = true;
                    block->release();
                }
                block->weakRelease();
            });
        }
        block->release();
        for (std::thread& t : holders) t.join();
        EXPECT_FALSE(sawDead);
        EXPECT_EQ(disposed, 1);
        EXPECT_EQ(deleted, 1);
    }
}

}  // namespace
