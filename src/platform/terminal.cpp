// Terminal presenter (placeholder: refuses to open, so start-up stops cleanly).
#include "platform/terminal.h"

bool open_console(std::string* error)
{
    *error = "the terminal presenter is not built yet";
    return false;
}

void present_cells() {}
int poll_key() { return -1; }
bool console_quit_requested() { return false; }
void close_console() {}
