# Start-up, shutdown, counters and the main window: sources of station_sequence, the MEID program and their tests.
