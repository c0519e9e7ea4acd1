// The user's home and configuration folders, where the station keeps what belongs to the
// workstation's user rather than to a product: the password key.
#pragma once

#include <string>

// $HOME when it is an absolute path, else the home folder of the user's account entry;
// empty when neither is known.
std::string HomeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; empty when neither is known.
std::string ConfigFolder();
