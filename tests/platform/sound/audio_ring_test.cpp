// Row change ring: first in, first out; a full ring refuses; one producer and
// one consumer thread see every event once and in order.
#include "platform/sound/audio_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

static RowEvent event_for(uint64_t i)
{
    return RowEvent{i * 441, static_cast<int32_t>(i / 64), static_cast<int32_t>(i % 64), (i % 7) == 0};
}

TEST(RowEventRing, FifoAndFull)
{
    auto ring = std::make_unique<RowEventRing>();
    RowEvent e{};
    EXPECT_FALSE(ring_peek(*ring, &e));
    for (uint64_t i = 0; i < ROW_RING_SIZE; ++i) {
        ASSERT_TRUE(ring_push(*ring, event_for(i)));
    }
    EXPECT_FALSE(ring_push(*ring, event_for(ROW_RING_SIZE)));  // full: refused, nothing overwritten
    for (uint64_t i = 0; i < ROW_RING_SIZE; ++i) {
        ASSERT_TRUE(ring_peek(*ring, &e));
        ASSERT_TRUE(ring_peek(*ring, &e));  // peeking twice gives the same event
        EXPECT_EQ(e.frame, i * 441);
        ring_pop(*ring);
    }
    EXPECT_FALSE(ring_peek(*ring, &e));
    EXPECT_TRUE(ring_push(*ring, event_for(5)));  // indices wrap past the size
    ring_clear(*ring);
    EXPECT_FALSE(ring_peek(*ring, &e));
}

TEST(RowEventRing, TwoThreadsSeeEveryEventInOrder)
{
    auto ring = std::make_unique<RowEventRing>();
    constexpr uint64_t COUNT = 200000;
    std::thread producer([&] {
        for (uint64_t i = 0; i < COUNT; ++i) {
            while (!ring_push(*ring, event_for(i))) {
                std::this_thread::yield();
            }
        }
    });
    uint64_t next = 0;
    uint64_t wrong = 0;
    while (next < COUNT) {
        RowEvent e{};
        if (!ring_peek(*ring, &e)) {
            std::this_thread::yield();
            continue;
        }
        RowEvent want = event_for(next);
        wrong += e.frame != want.frame || e.order != want.order || e.row != want.row || e.sync != want.sync;
        ring_pop(*ring);
        ++next;
    }
    producer.join();
    EXPECT_EQ(wrong, 0u);
}
