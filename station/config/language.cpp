// The language in force; see language.h.
#include "language.h"

#include "settings.h"

bool EnglishTexts()
{
    return ProdInfo.Language == 1;
}
