// The pool tool's commands, over the library's exports. Each returns the exit status: 0
// done, 1 failed (the reason on standard error, after the library's boxes), 2 a wrong
// command line.
#pragma once

#include "pool_database.h"
#include "pool_options.h"

int AllocateCommand(const PoolDatabase& db, const PoolCommandLine& line);
// A block interrupted before it was whole: the free MEIDs of its recorded part and its
// block record deleted, when none of them is taken or produced.
int WithdrawCommand(const PoolCommandLine& line);
int ShowCommand(const PoolCommandLine& line);
int ProduceCommand(const PoolCommandLine& line);
int ReworkCommand(const PoolCommandLine& line);
int ListCommand(const PoolCommandLine& line);
int WorkOrderCommand(const PoolCommandLine& line);
