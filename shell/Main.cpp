// vk27: the workstation.
#include "shell/Program.h"

#include <iostream>

int main(int argc, char** argv)
{
    return vk27::RunProgram(argc, argv, std::cerr);
}
