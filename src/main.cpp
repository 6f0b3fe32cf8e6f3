// tavrin: a real-time audiovisual demo for the text terminal.
#include "shell/startup.h"

int main(int argc, char** argv)
{
    return run_show(argc, argv);
}
