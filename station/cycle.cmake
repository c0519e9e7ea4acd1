# Test cycle, handset checks, write modes and result records: sources of station_sequence and their tests.
