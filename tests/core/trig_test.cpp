// Trigonometric tables: the uneven fixed-point peaks of the single-precision 2 pi,
// and entries computed apart from the show's code (200-bit sine and cosine of
// i x 6.2831854820251465 / 1024, truncated toward zero or rounded to float).
#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"

TEST(TrigTables, FixedPointExamples)
{
    build_trig_tables();
    struct Case {
        const char* what;
        int32_t got, want;
    } cases[] = {
        {"cos_fx[0]", g_cos_fx[0], 65536},     {"sin_fx[256]", g_sin_fx[256], 65535},
        {"cos_fx[512]", g_cos_fx[512], -65535}, {"sin_fx[768]", g_sin_fx[768], -65535},
        {"cos_fx[256]", g_cos_fx[256], 0},     {"sin_fx[128]", g_sin_fx[128], 46340},
        {"cos_fx[128]", g_cos_fx[128], 46340}, {"sin_fx[1]", g_sin_fx[1], 402},
        {"cos_fx[1]", g_cos_fx[1], 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(TrigTables, FloatTablesAreRoundedDoubles)
{
    build_trig_tables();
    for (int i = 0; i < TRIG_STEPS; ++i) {
        double a = i * static_cast<double>(6.2831855f) / 1024;
        ASSERT_EQ(g_sin[i], static_cast<float>(std::sin(a))) << i;
        ASSERT_EQ(g_cos[i], static_cast<float>(std::cos(a))) << i;
    }
}

TEST(TrigTables, EntriesComputedIndependently)
{
    build_trig_tables();
    struct Case {
        int i;
        int32_t sin_fx, cos_fx;
        float sin, cos;
    } cases[] = {
        {1, 402, 65534, 0x1.921f1p-8f, 0.999981164932251f},
        {100, 37736, 53581, 0x1.26d056p-1f, 0.8175848126411438f},
        {171, 56822, 32651, 0x1.bbed7cp-1f, 0.49822765588760376f},
        {300, 63162, -17479, 0x1.ed740ep-1f, -0.26671281456947327f},
        {341, 56822, -32651, 0x1.bbed7cp-1f, -0.49822771549224854f},
        // Half a turn misses pi by a hair: the sine is -8.7e-8, and its 16.16
        // value truncates toward zero to 0 (flooring would give -1).
        {512, 0, -65535, -0x1.777a5cp-24f, -1.0f},
        // Negative 16.16 values truncate toward zero too: -56822, not -56823.
        {683, -56822, -32651, -0x1.bbed7ep-1f, -0.4982275664806366f},
        {700, -59913, -26557, -0x1.d4134ep-1f, -0.4052411913871765f},
        {1000, -9616, 64826, -0x1.2c80fp-3f, 0.9891765117645264f},
        {1023, -402, 65534, -0x1.921c22p-8f, 0.999981164932251f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(g_sin_fx[c.i], c.sin_fx);
        EXPECT_EQ(g_cos_fx[c.i], c.cos_fx);
        EXPECT_EQ(g_sin[c.i], c.sin);
        EXPECT_EQ(g_cos[c.i], c.cos);
    }
}
