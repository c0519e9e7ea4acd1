// One ODBC statement as an RAII object: run immediately or prepared with bound
// parameters, its row count, and its result rows, numbered from 1, delivered into bound
// columns as text of a width (cut at width - 1 characters), int or float. Every failing
// call leaves its description in LastDatabaseError().
#pragma once

#include "odbc_connection.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The status a bound column receives with each record.
enum OdbcColumnStatus : int {
    kColumnValue = 0,     // the value was delivered whole
    kColumnCut = 1,       // a text longer than its width was cut
    kColumnNull = -1,     // the column is NULL; the buffer holds an empty text or 0
    kColumnBadValue = -2, // the column has no such number or is not a number
};

class OdbcStatement {
public:
    // A statement on connection; null on failure (error recorded).
    static std::unique_ptr<OdbcStatement> Create(const OdbcConnection& connection);
    // The statement of text prepared on connection, to be bound and run; null on failure
    // (error recorded).
    static std::unique_ptr<OdbcStatement> Prepared(const OdbcConnection& connection, const std::string& text);
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Releases the statement now (any result rows are discarded); the result of
    // SQLFreeHandle.
    SQLRETURN Release() { return stmt_.Free(); }

    bool ExecuteDirect(const std::string& text);

    // A statement with parameter markers (?), numbered from 1, each bound before Execute.
    bool Prepare(const std::string& text);
    bool BindText(int number, const std::string& value);
    bool BindInt(int number, int value);
    bool BindNull(int number);
    bool Execute();

    // Makes a prepared statement ready to be bound and run again: its result rows, its
    // parameters and its bound columns go, its prepared text stays. The result of closing
    // its cursor.
    SQLRETURN Reset();
    // Whether a call on it has failed since it was made: a statement that failed is not
    // run again.
    bool Failed() const { return failed_; }

    // The number of rows the last UPDATE, INSERT or DELETE changed; -1 when unknown.
    long long RowCount();
    // The parameter markers of the prepared statement; -1 when the driver cannot tell.
    int ParameterCount();

    // The result rows of the statement. The first use reads them all; -1 on failure.
    int NumberOfRecords();

    // Columns, numbered from 1, receive each fetched record. The buffers must live until
    // the last FetchRecord.
    void BindColumnText(int column, int width, char* buffer, int* status);
    void BindColumnInt(int column, int* value, int* status);
    void BindColumnFloat(int column, float* value, int* status);

    // Delivers record n (from 1) into the bound columns; false when there is no such
    // record or the rows cannot be read.
    bool FetchRecord(int n);

private:
    OdbcStatement(OdbcHandle stmt, WriterQueue* writers) : stmt_(std::move(stmt)), writers_(writers) {}
    bool Check(SQLRETURN result, const char* call);
    bool ReadRows();
    std::optional<std::optional<std::string>> ReadCell(SQLUSMALLINT column);

    struct Parameter {
        std::string text;
        SQLINTEGER number = 0;
        SQLLEN indicator = 0;
    };
    enum class Kind { kText, kInt, kFloat };
    struct Binding {
        int column;
        Kind kind;
        int width;
        void* target;
        int* status;
    };

    OdbcHandle stmt_;
    WriterQueue* writers_; // null where the database queues its writers itself
    bool writes_ = true;   // the prepared text may change the database
    bool failed_ = false;
    std::deque<Parameter> parameters_; // stable addresses for the driver
    std::vector<Binding> bindings_;
    bool rowsRead_ = false;
    std::vector<std::vector<std::optional<std::string>>> rows_;
};
