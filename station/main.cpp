// The station program MEID: runs the station from the folder that holds the program.
#include "startup.h"
#include "station_main.h"
#include "stop_signals.h"

int main(int argc, char** argv)
{
    // Before any thread starts, so that only the station's own watch takes them.
    BlockStopSignals();
    return StationMain(ProgramFolder(), argc, argv);
}
