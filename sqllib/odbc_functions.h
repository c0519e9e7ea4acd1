// The ODBC interface as the library uses it: the table of the ODBC calls it makes, with
// the signatures of the ODBC C API. The table is filled from the system's ODBC driver
// manager (odbc_layer.h), or by a test with a table of its own; nothing here belongs to
// one driver manager or driver.
#pragma once

#include <sql.h>
#include <sqlext.h>

// clang-format 14 formats a long pointer-to-function member one way and then the other, so
// the table keeps its own layout.
// clang-format off
struct OdbcFunctions {
    SQLRETURN (*SQLAllocHandle)(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
    SQLRETURN (*SQLFreeHandle)(SQLSMALLINT type, SQLHANDLE handle);
    SQLRETURN (*SQLSetEnvAttr)(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN (*SQLSetConnectAttr)(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN (*SQLDrivers)
    (SQLHENV env, SQLUSMALLINT direction, SQLCHAR* description, SQLSMALLINT descriptionMax,
     SQLSMALLINT* descriptionLength, SQLCHAR* attributes, SQLSMALLINT attributesMax, SQLSMALLINT* attributesLength);
    SQLRETURN (*SQLDriverConnect)
    (SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outMax,
     SQLSMALLINT* outLength, SQLUSMALLINT completion);
    SQLRETURN (*SQLDisconnect)(SQLHDBC dbc);
    SQLRETURN (*SQLGetInfo)
    (SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT valueMax, SQLSMALLINT* valueLength);
    SQLRETURN (*SQLEndTran)(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion);
    SQLRETURN (*SQLExecDirect)(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length);
    SQLRETURN (*SQLPrepare)(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length);
    SQLRETURN (*SQLBindParameter)
    (SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT valueType, SQLSMALLINT parameterType,
     SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator);
    SQLRETURN (*SQLExecute)(SQLHSTMT stmt);
    SQLRETURN (*SQLNumResultCols)(SQLHSTMT stmt, SQLSMALLINT* count);
    SQLRETURN (*SQLRowCount)(SQLHSTMT stmt, SQLLEN* count);
    SQLRETURN (*SQLFetch)(SQLHSTMT stmt);
    SQLRETURN (*SQLGetData)
    (SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER value, SQLLEN bufferLength,
     SQLLEN* indicator);
    SQLRETURN (*SQLGetDiagRec)
    (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
     SQLSMALLINT messageMax, SQLSMALLINT* messageLength);
    SQLRETURN (*SQLGetConnectAttr)(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER valueMax,
                                   SQLINTEGER* valueLength);
    SQLRETURN(*SQLDataSources)
    (SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT nameMax, SQLSMALLINT* nameLength,
     SQLCHAR* description, SQLSMALLINT descriptionMax, SQLSMALLINT* descriptionLength);
    SQLRETURN (*SQLFreeStmt)(SQLHSTMT stmt, SQLUSMALLINT option);
    SQLRETURN (*SQLNumParams)(SQLHSTMT stmt, SQLSMALLINT* count);
};
// clang-format on

// A call succeeded (perhaps with a warning).
inline bool OdbcSucceeded(SQLRETURN result)
{
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}
