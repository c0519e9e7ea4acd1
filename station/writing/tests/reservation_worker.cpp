// One scanned station of the line reservation test, in a process of its own: connects to
// the database its arguments name (ServerName DataBase UserID password product MEID of
// fourteen digits, serial), waits until its standard input ends (the test's start for all of them at once),
// reserves the MEID for the serial number as the scanned mode does before its write,
// checks it again as that mode does, and prints the check's result. Exits 0 once it
// printed it, 1 when it could not connect.
#include "connected_dialect.h"
#include "database_records.h"
#include "meid.h"
#include "sqllib.h"
#include "station_statements.h"

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s ServerName DataBase UserID password product MEID serial\n", argv[0]);
        return 2;
    }
    if (SQLConnect(argv[1], argv[2], argv[3], argv[4]) != SQLLIB_OK) return 1;
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    // The MEID as the operator's entry leaves it: with its check digit.
    char meid[16] = {};
    std::string(argv[6]).copy(meid, 14);
    meid[14] = static_cast<char>(CalMEIDChecksum(meid));
    const int reserved = RunValuedStatement(ReserveStatement(ConnectedDialect(), argv[5], meid, argv[7], "t"));
    std::string serial = argv[7];
    const int checked = SQLCheckDuplicate(meid, serial.data(), argv[5]);
    std::printf("%d %d\n", reserved, checked);
    SQLDisConnect();
    return 0;
}
