// Which VISA serves the station. At the first TS_viOpenRM the candidate library names are
// tried in order; the first that loads and has all eight VISA functions serves the whole
// run, and when none does, our own VISA (builtin_visa.h) serves. The choice is made once
// and kept until the process ends, together with the loaded library.
#pragma once

#include "visa.h"

#include <string>
#include <vector>

// Replaces the candidate names (file names for the loader's search, or paths). Takes
// effect only before the choice.
void SetVisaLibraryNames(std::vector<std::string> names);

// Makes the choice if it is not made yet; returns the VISA that serves.
const VisaFunctions& ChooseVisa();

// The VISA that serves; our own until the choice is made.
const VisaFunctions& Visa();

// The candidate name of the library that serves; empty while our own VISA serves.
std::string VisaLibraryInUse();
