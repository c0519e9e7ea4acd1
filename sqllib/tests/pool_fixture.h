// A connected test database with the tables of product P1, and what the pool tests read
// back from it.
#pragma once

#include "database_fixture.h"

#include <string>
#include <vector>

class PoolTest : public DatabaseTest {
protected:
    void SetUp() override;

    // Runs statement through the library; the test fails when it does not run.
    void Run(const std::string& statement);
    // Pool rows of product table P1 as "MEID status", in MEID order.
    std::vector<std::string> PoolRows(const std::string& product = "P1");
    // Adds pool rows for product value project into the table of P1.
    void AddPoolRow(const std::string& meid, int status, const std::string& project = "P1");
    void AddProductionRecord(const std::string& serial, const std::string& meid);
    // The database's plan of query, its lines joined.
    std::string Plan(const std::string& query);
    // Pool rows first..last (serials of prefix A1000000) with status, in one statement.
    void AddPoolBlock(int first, int last, int status);
};

// The fifteen-character MEID of prefix and serial.
std::string Meid(const std::string& prefix, int serial);
