// Trigonometric tables: the uneven fixed-point peaks of the single-precision 2 pi.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/globals.h"

// Each test builds the shared tables itself, so either can run alone. The first pins chosen
// fixed-point entries, the second compares every float entry exactly.
TEST(TrigTables, FixedPointExamples)
{
    build_trig_tables();
    struct Case {
        const char* what;
        // Wanted values are cut toward zero, not rounded: 65536 * cos(2 pi / 1024) is about
        // 65534.77 and gives 65534.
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
        // The angle starts from the float 2 pi but is computed in double; only the final sine or
        // cosine is rounded to float.
        double a = i * static_cast<double>(6.2831855f) / 1024;
        ASSERT_EQ(g_sin[i], static_cast<float>(std::sin(a))) << i;
        ASSERT_EQ(g_cos[i], static_cast<float>(std::cos(a))) << i;
    }
}
