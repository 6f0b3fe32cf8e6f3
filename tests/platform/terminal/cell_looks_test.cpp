// Cell looks: forms that show the same, the distances between cells and
// between a cell and the colours it stands for, and the colours the
// terminal cannot tell apart.
#include <gtest/gtest.h>

#include "platform/terminal/cell_looks.h"
#include "textmode/shade_converter.h"

static Cell cell(int attr, int ch)
{
    return static_cast<Cell>(attr << 8 | ch);
}

static const AnsiColours& palette_looks()
{
    static AnsiColours colours;
    ansi_build_colours(&colours, ColourMode::PALETTE, CONSOLE_PALETTE, false);
    return colours;
}

static CellTarget uniform(int r, int g, int b)
{
    const int32_t c = r | g << 8 | b << 16;
    return {{c, c, c, c}};
}

TEST(CellLooks, DistancesBetweenCells)
{
    const AnsiColours& colours = palette_looks();
    struct Case {
        const char* name;
        Cell a, b;
        int32_t error;
    } cases[] = {
        {"medium shade, colours swapped", cell(0x4C, 177), cell(0xC4, 177), 0},
        {"light shade is the dark shade swapped", cell(0x17, 176), cell(0x71, 178), 0},
        {"upper half is the lower half swapped", cell(0x1F, 223), cell(0xF1, 220), 0},
        {"black and white spaces", cell(0x00, ' '), cell(0xFF, ' '), 4 * 3 * 63 * 63},
        // Grey 42 over a quarter: 10 in each channel of each quarter.
        {"light grey light shade against black", cell(0x07, 176), cell(0x00, ' '), 4 * 3 * 10 * 10},
        // Upper half white on black against black: two quarters of 63.
        {"upper half against its background", cell(0x0F, 223), cell(0x00, ' '), 2 * 3 * 63 * 63},
        {"left half against upper half", cell(0x0F, 221), cell(0x0F, 223), 2 * 3 * 63 * 63},
        {"the same text", cell(0x07, 'A'), cell(0x07, 'A'), 0},
        {"text has no look", cell(0x07, 'A'), cell(0x07, 'B'), LOOK_FAR},
        {"text against a space", cell(0x07, 'A'), cell(0x00, ' '), LOOK_FAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ansi_look_error(colours, c.a, c.b), c.error);
        EXPECT_EQ(ansi_look_error(colours, c.b, c.a), c.error);
    }
    // Without a palette nothing is known beyond equality.
    EXPECT_EQ(ansi_look_error(ansi_palette_colours(), cell(0x4C, 177), cell(0xC4, 177)), LOOK_FAR);
    EXPECT_EQ(ansi_look_error(ansi_palette_colours(), cell(0x4C, 177), cell(0x4C, 177)), 0);
}

TEST(CellLooks, DistanceToTheColoursACellStandsFor)
{
    const AnsiColours& colours = palette_looks();
    EXPECT_EQ(ansi_target_error(colours, cell(0x07, 177), uniform(21, 21, 21)), 0);
    EXPECT_EQ(ansi_target_error(colours, cell(0x00, ' '), uniform(1, 2, 3)), 4 * (1 + 4 + 9));
    // A vertical pair: red over blue is the upper half red on blue, exactly.
    const CellTarget pair = {{42, 42, 42 << 16, 42 << 16}};
    EXPECT_EQ(ansi_target_error(colours, cell(0x14, 223), pair), 0);
    EXPECT_EQ(ansi_target_error(colours, cell(0x41, 220), pair), 0);
    EXPECT_EQ(ansi_target_error(colours, cell(0x14, 220), pair), 4 * 2 * 42 * 42);
    EXPECT_EQ(ansi_target_error(colours, cell(0x07, 'x'), pair), LOOK_FAR);
}

TEST(CellLooks, SwappedForms)
{
    EXPECT_EQ(ansi_swap_shades(cell(0x17, 176)), cell(0x71, 178));
    EXPECT_EQ(ansi_swap_shades(cell(0x71, 178)), cell(0x17, 176));
    EXPECT_EQ(ansi_swap_shades(cell(0x4C, 177)), cell(0xC4, 177));
    EXPECT_EQ(ansi_swap_shades(cell(0x1F, 223)), cell(0x1F, 223));
    EXPECT_EQ(ansi_swap_halves(cell(0x4C, 177)), cell(0x4C, 177));
}

// Console colours sent as the same terminal colour are one colour: none of
// the console colours meet in the 256-colour set or in 24 bits, so each
// stays its own; a palette with two equal entries makes them one.
TEST(CellLooks, ColoursTheTerminalCannotTellApart)
{
    AnsiColours colours;
    for (ColourMode mode : {ColourMode::PALETTE, ColourMode::RGB, ColourMode::CUBE256, ColourMode::ANSI16}) {
        ansi_build_colours(&colours, mode, CONSOLE_PALETTE, false);
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(colours.same_as[c], c) << static_cast<int>(mode);
        }
    }
    int32_t twins[16][3];
    for (int c = 0; c < 16; ++c) {
        for (int k = 0; k < 3; ++k) {
            twins[c][k] = CONSOLE_PALETTE[c][k];
        }
    }
    twins[14][0] = twins[14][1] = twins[14][2] = 63;  // yellow made white
    ansi_build_colours(&colours, ColourMode::CUBE256, twins, false);
    EXPECT_EQ(colours.same_as[15], 14);
    EXPECT_EQ(ansi_clean_for(colours, cell(0xF1, 177)), cell(0xE1, 177));
    EXPECT_EQ(ansi_clean_for(colours, cell(0xEF, 'A')), cell(0xEE, ' '));
    ansi_build_colours(&colours, ColourMode::PALETTE, twins, false);
    EXPECT_EQ(colours.same_as[15], 15) << "the palette mode sets every entry itself";
}
