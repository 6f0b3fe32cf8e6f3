// tavrin: a real-time audiovisual demo for the text terminal. The show runs in
// the terminal room (screen, keys) with the sound room's music.
#include "platform/clock.h"
#include "platform/sound/show_music.h"
#include "platform/terminal/terminal_room.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    ShowRoom room = {};
    terminal_room_fill(&room);
    sound_room_fill(&room);
    room.now_ms = monotonic_ms;
    room.now_ns = monotonic_ns;
    room.sleep_until_ns = sleep_until_ns;
    return run_show(argc, argv, room);
}
