// Golden checksum comparison with a print switch for regenerating.
#include "support/golden.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

void expect_golden(const char* name, uint64_t actual, uint64_t golden)
{
    const char* print = std::getenv("TAVRIN_PRINT_GOLDEN");
    if (print != nullptr && print[0] == '1') {
        std::printf("GOLDEN %s 0x%016llx\n", name, static_cast<unsigned long long>(actual));
        return;
    }
    EXPECT_EQ(actual, golden) << "golden checksum " << name
                              << " changed; rerun with TAVRIN_PRINT_GOLDEN=1 to print new values";
}
