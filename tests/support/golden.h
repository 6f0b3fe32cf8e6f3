// Golden checksums. A test states the value it expects; after an intended
// change, run the test with TAVRIN_PRINT_GOLDEN=1 to print the new values
// ("GOLDEN <name> 0x...") and paste them into the test.
#pragma once

#include <cstdint>

void expect_golden(const char* name, uint64_t actual, uint64_t golden);
