// The terminal room's hooks: the session, the presenter and the keys as they
// are, and the check for a terminal that start-up asks before loading.
#include "platform/terminal/terminal_room.h"

#include <cstdlib>

#include "platform/terminal/terminal.h"
#include "platform/terminal/tty_check.h"

// Returns the message for the first check that fails, or null when both pass; TERM is looked at
// only once standard input and output are known to be a terminal.
static const char* terminal_problem()
{
    if (!stdio_is_terminal()) {
        return "tavrin needs a terminal: standard input and output must both be a terminal";
    }
    if (terminal_is_dumb(std::getenv("TERM"))) {
        return "tavrin: this terminal (TERM=dumb) cannot place the cursor";
    }
    return nullptr;
}

static void terminal_present(const Cell* cells, int w, int h, int stride, int left, int top,
                             const CellTarget* targets)
{
    present_cells(cells, w, h, stride, left, top, targets);
}

static bool terminal_open(const int32_t palette6[16][3], std::string* error, const ConsoleSettings& settings)
{
    return open_console(palette6, error, settings);
}

void terminal_room_fill(ShowRoom* room)
{
    room->problem = terminal_problem;
    room->open = terminal_open;
    room->close = close_console;
    room->after = console_colour_notice;
    room->geometry = console_geometry;
    // Not a plain query: it takes waiting keys and may wait up to 16 ms for the last frame's rest.
    room->ready = console_ready;
    room->present = terminal_present;
    room->notice = present_notice;
    room->keys = poll_keys;
    room->quit = console_quit_requested;
    // Reading this clears the flag and forgets the status answers due, so a second caller would
    // miss the resume.
    room->resumed = console_resumed;
}

const ShowRoom& terminal_room()
{
    // Built once, on the first call; later calls return the same table.
    static const ShowRoom room = [] {
        ShowRoom r = {};
        terminal_room_fill(&r);
        return r;
    }();
    return room;
}
