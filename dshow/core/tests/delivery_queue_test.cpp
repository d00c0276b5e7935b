#include "dshow/core/delivery_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using dshowcore::DeliveryQueue;
using Taken = DeliveryQueue<int>::Taken;

namespace {

// Long enough for a thread that should be asleep to have got there.
constexpr auto kSettle = std::chrono::milliseconds(50);
constexpr auto kLimit = std::chrono::seconds(10);

bool stillWaiting(std::future<void>& f) { return f.wait_for(kSettle) == std::future_status::timeout; }

TEST(DeliveryQueueTest, HandsItemsOverInOrderAcrossThreadsThenTheEnd) {
    DeliveryQueue<int> queue(3);
    constexpr int kItems = 2000;
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) ASSERT_TRUE(queue.put(i));
        queue.finish();
    });
    std::vector<int> got;
    int item = -1;
    Taken taken;
    while ((taken = queue.take(item)) == Taken::Item) {
        EXPECT_LE(queue.size(), queue.capacity());
        got.push_back(item);
    }
    producer.join();
    EXPECT_EQ(taken, Taken::End);
    ASSERT_EQ(got.size(), size_t(kItems));
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(got[size_t(i)], i);
    // The end stays the end, and nothing more goes in.
    EXPECT_EQ(queue.take(item), Taken::End);
    EXPECT_FALSE(queue.put(7));
}

TEST(DeliveryQueueTest, FinishLetsTheTakerEmptyTheQueueFirst) {
    DeliveryQueue<int> queue(4);
    ASSERT_TRUE(queue.put(1));
    ASSERT_TRUE(queue.put(2));
    queue.finish();
    int item = 0;
    EXPECT_EQ(queue.take(item), Taken::Item);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(queue.take(item), Taken::Item);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(queue.take(item), Taken::End);
}

TEST(DeliveryQueueTest, PutWaitsWhileFullUntilATakeMakesRoom) {
    DeliveryQueue<int> queue(2);
    ASSERT_TRUE(queue.put(1));
    ASSERT_TRUE(queue.put(2));
    std::future<void> third = std::async(std::launch::async, [&] { EXPECT_TRUE(queue.put(3)); });
    ASSERT_TRUE(stillWaiting(third));
    int item = 0;
    ASSERT_EQ(queue.take(item), Taken::Item);
    EXPECT_EQ(item, 1);
    ASSERT_EQ(third.wait_for(kLimit), std::future_status::ready);
    EXPECT_EQ(queue.size(), 2u);
}

// A putter facing a full queue naps a few times, then sleeps until a take
// makes room; a take during the naps is seen at the next look.
TEST(DeliveryQueueTest, APutterNapsAFewTimesThenWaitsForRoom) {
    std::atomic<int> naps{0};
    DeliveryQueue<int> queue(1, [&] {
        ++naps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(queue.put(1));
    EXPECT_EQ(naps.load(), 0);  // room: no nap
    std::future<void> second = std::async(std::launch::async, [&] { EXPECT_TRUE(queue.put(2)); });
    ASSERT_TRUE(stillWaiting(second));
    const int napped = naps.load();
    EXPECT_GE(napped, 1);
    EXPECT_LE(napped, 8);  // no polling for as long as the queue stays full
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(naps.load(), napped);
    int item = 0;
    ASSERT_EQ(queue.take(item), Taken::Item);
    ASSERT_EQ(second.wait_for(kLimit), std::future_status::ready);
    ASSERT_EQ(queue.take(item), Taken::Item);
    EXPECT_EQ(item, 2);
}

// A stop or a flush: whoever waits wakes, what was queued comes back to be
// released, and nothing is lost or handed over twice.
TEST(DeliveryQueueTest, CloseWakesAWaitingPutterAndTakerAndHandsBackTheItems) {
    const struct {
        const char* name;
        int queued;  // items in the queue at the close (capacity 3)
        bool putterWaits;
        bool takerWaits;
    } cases[] = {
        {"full queue, putter asleep", 3, true, false},
        {"empty queue, taker asleep", 0, false, true},
        {"some queued, nobody waiting", 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryQueue<int> queue(3);
        for (int i = 0; i < c.queued; ++i) ASSERT_TRUE(queue.put(10 + i));
        std::future<void> putter, taker;
        if (c.putterWaits) putter = std::async(std::launch::async, [&] { EXPECT_FALSE(queue.put(99)); });
        if (c.takerWaits)
            taker = std::async(std::launch::async, [&] {
                int item = 0;
                EXPECT_EQ(queue.take(item), Taken::Closed);
            });
        if (c.putterWaits) {
            ASSERT_TRUE(stillWaiting(putter));
        }
        if (c.takerWaits) {
            ASSERT_TRUE(stillWaiting(taker));
        }
        const std::vector<int> dropped = queue.close();
        ASSERT_EQ(dropped.size(), size_t(c.queued));
        for (int i = 0; i < c.queued; ++i) EXPECT_EQ(dropped[size_t(i)], 10 + i);
        if (c.putterWaits) {
            EXPECT_EQ(putter.wait_for(kLimit), std::future_status::ready);
        }
        if (c.takerWaits) {
            EXPECT_EQ(taker.wait_for(kLimit), std::future_status::ready);
        }
        EXPECT_TRUE(queue.closed());
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_TRUE(queue.close().empty());
        EXPECT_FALSE(queue.put(5));
        int item = 0;
        EXPECT_EQ(queue.take(item), Taken::Closed);
    }
}

TEST(DeliveryQueueTest, CloseAfterFinishDropsWhatTheTakerHasNotTaken) {
    DeliveryQueue<int> queue(4);
    ASSERT_TRUE(queue.put(1));
    ASSERT_TRUE(queue.put(2));
    queue.finish();
    EXPECT_EQ(queue.close(), (std::vector<int>{1, 2}));
    int item = 0;
    EXPECT_EQ(queue.take(item), Taken::Closed);
}

TEST(DeliveryQueueTest, ResetOpensAnEmptyQueueForTheNextRun) {
    DeliveryQueue<int> queue(2);
    ASSERT_TRUE(queue.put(1));
    queue.finish();
    queue.close();
    queue.reset();
    EXPECT_FALSE(queue.closed());
    EXPECT_EQ(queue.size(), 0u);
    ASSERT_TRUE(queue.put(4));
    ASSERT_TRUE(queue.put(5));
    int item = 0;
    ASSERT_EQ(queue.take(item), Taken::Item);
    EXPECT_EQ(item, 4);
}

// Many runs stopped at random moments: every item is either taken or handed
// back by the close, exactly once, and both threads always end.
TEST(DeliveryQueueTest, ClosingMidRunAccountsForEveryItem) {
    DeliveryQueue<int> queue(4);
    for (int run = 0; run < 200; ++run) {
        queue.reset();
        std::atomic<int> accepted{0}, takenCount{0};
        std::thread producer([&] {
            for (int i = 0; queue.put(i); ++i) ++accepted;
        });
        std::thread consumer([&] {
            int item = 0;
            while (queue.take(item) == Taken::Item) ++takenCount;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (run % 7)));
        const size_t dropped = queue.close().size();
        producer.join();
        consumer.join();
        const size_t late = queue.close().size();  // nothing slips in after the close
        EXPECT_EQ(late, 0u);
        ASSERT_EQ(size_t(accepted.load()), size_t(takenCount.load()) + dropped) << "run " << run;
    }
}

}  // namespace
