# Keyed reads and committed single-record transactions on a table of contract records.
zova_bench(db SOURCES db.cpp LINKS localdb platform Qt6::Core SQLite::SQLite3)
