// The closing text page as a viewer with an 80 x 24 window sees it: the
// recorder's still of the 1x2 layout (8 x 16 pixel cells), read back by OCR
// (tesseract), must give the page's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"

namespace {

// The recorder's one still at the position, as tesseract reads it, upper case.
std::string read_still(const std::string& mode_and_layout, const std::string& position)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tavrin-ocr-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    CommandResult r = run_command("cd " + shell_quote(repo_root().string()) + " && " +
                                  shell_quote((build_dir() / "tavrin-record").string()) + " " +
                                  mode_and_layout + " --cell 8x16 --at " + position + " --png " +
                                  shell_quote(dir.string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        CommandResult ocr = run_command("tesseract " + shell_quote(e.path().string()) + " - 2>/dev/null");
        EXPECT_EQ(ocr.status, 0);
        text += ocr.output;
    }
    std::filesystem::remove_all(dir);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

int count_of(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

// Around 37:40-37:48 the page says GREETINGS TO / EVERY TERMINAL / AND ITS
// VIEWER over the warp. Averaged pairs
// of pixels smear it until nothing is read; the half-block cells keep every
// row of the letters.
TEST(TextPageOcr, HalfBlockPairsReadBack)
{
    if (run_command("command -v tesseract > /dev/null").status != 0) {
        GTEST_SKIP() << "tesseract is not installed";
    }
    const std::string text = read_still("--layout 1x2", "37:40,37:48");
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("GREETINGS"), std::string::npos);
    EXPECT_GE(count_of(text, "ITS"), 1);
}
