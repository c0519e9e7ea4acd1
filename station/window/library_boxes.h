// The database library words its own boxes in Chinese only. In an English window each of
// them gets its English line beside the library's text.
#pragma once

#include <string>

// The library's text with its English line below it when the text is one of the library's
// Chinese boxes; any other text as it is.
std::string WithEnglishLine(const std::string& text);

// From now on the library's boxes follow the window's language (Language of the settings).
void FollowWindowLanguageInLibraryBoxes();
