// What every write mode does first: it reads the MEID the handset holds and branches on
// it, to its writing into an empty handset (one that reads as the empty MEID) or to its
// check of a handset that holds an MEID of its own.
#pragma once

#include "meid_text.h"

// The handset's MEID read (3 attempts): a FAIL row with error 27 and 0 when it cannot be
// read, otherwise what the branch for it returns.
int BranchOnHandsetMeid(int (&intoEmptyHandset)(), int (&withMeidInHandset)(const Meid& held));
