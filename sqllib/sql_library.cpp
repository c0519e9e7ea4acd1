// SQL: the production database library that the station and the line's other programs
// share. Connection, table creation, the MEID pool and record queries are built here.
