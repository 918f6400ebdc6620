// vk27-cli: the system's analyses without a window.
#include "shell/cli/CliCommands.h"

int main(int argc, char** argv)
{
    return vk27::RunCli(argc, argv);
}
