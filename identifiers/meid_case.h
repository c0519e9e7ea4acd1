// The letter case of MEID texts. The line keeps every MEID in upper case; rows stored
// before it did may hold the letters of a block's manufacturer code (its first eight
// characters) in lower case, as the block's first MEID was typed. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// text with its letters a-f in upper case.
std::string UpperMeid(std::string_view text);

// Upper-cases the letters of a NUL-terminated text in place (nothing when null).
void UpperMeidInPlace(char* text);

// The texts under which a pool may hold the MEID meid: its upper-case form first, then
// the same with each combination of the letters among its first eight characters in
// lower case (at most 256 texts). The rest of a pool MEID is always upper case: the
// serial part and check digit are composed by the allocation.
std::vector<std::string> MeidCaseForms(std::string_view meid);
