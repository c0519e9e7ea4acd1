// The language the station speaks to the operator: the Language setting (1 English,
// 0 Chinese) of the system settings file. Every text that has two languages asks here.
#pragma once

#include "operator_texts.h"

bool EnglishTexts();

// The box in the language in force, with its values filled in (see operator_texts.h).
template <Box box, typename... Values>
OperatorBox BoxOf(const Values&... values)
{
    return BoxIn<box>(EnglishTexts(), values...);
}

// Shows the box in the language in force.
template <Box box, typename... Values>
void ShowBox(const Values&... values)
{
    ShowBox(BoxOf<box>(values...));
}
