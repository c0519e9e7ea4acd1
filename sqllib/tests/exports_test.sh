#!/bin/sh
# The library exports exactly its operations, nothing else.
set -eu
expected=$(printf '%s\n' SQLConnect SQLDisConnect SQL_GetDialect SQL_RunSQLInstance SQL_RunSQLParams SQL_CreateTable SQLGetMEID SQLCheckDuplicate \
    SQLSubmitMEID SQLReworkMEID SQLAllocateMEID MEIDtableField SQL_GetWorkOrdersFromSQL SQL_GetProjectFromSQL \
    SQL_GetMEIDBlockFromSQL SQL_GetMEIDBlockInfoFromSQL WorkOrderStru ProjectStru ProjectsStru MEIDBlockStru \
    MEIDBlockinfoStru | sort | tr '\n' ' ' | sed 's/ $//')
actual=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ { print $3 }' | sed 's/@.*//' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$expected" ] || { echo "exports: $actual (expected: $expected)" >&2; exit 1; }
