// The station program MEID: runs the station from the folder that holds the program.
#include "startup.h"

int main(int argc, char** argv)
{
    return RunStation(ProgramFolder(), argc, argv);
}
