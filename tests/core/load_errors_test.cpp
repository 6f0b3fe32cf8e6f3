// The summary printed after the dots: one line per file, in the order first
// reported; a picture that cannot be opened keeps its "error <path>" form.
#include "core/load_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LoadErrors, SummaryHasOneLinePerFileInReportOrder)
{
    clear_asset_errors();
    report_asset_error("data/pallo.3ds", "cannot be opened");
    report_unopenable_picture("data/font.pcx", "is a FIFO, not a regular file");
    report_asset_error("data/pallo.3ds", "cannot be opened");  // the ball loads its model twice
    report_asset_error("data/text2.txt", "is 0 bytes, needs 735 (seven pages of 105)");
    report_asset_error("data/font.pcx", "is 80 x 50, needs 10 x 215");  // a second problem, same file

    const std::vector<std::string> want = {
        "data/pallo.3ds: cannot be opened",
        "error data/font.pcx: is a FIFO, not a regular file",
        "data/text2.txt: is 0 bytes, needs 735 (seven pages of 105)",
    };
    EXPECT_EQ(asset_error_summary(), want);
    // The full list keeps every report, as loaders and their tests see it.
    EXPECT_EQ(asset_errors().size(), 5u);
    EXPECT_EQ(asset_errors()[1], "data/font.pcx: is a FIFO, not a regular file");

    clear_asset_errors();
    EXPECT_TRUE(asset_error_summary().empty());
    EXPECT_TRUE(asset_errors().empty());
}
