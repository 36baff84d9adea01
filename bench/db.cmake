# Keyed reads and committed single-record transactions on a table of contract records.
zova_bench(db SOURCES db.cpp LINKS localdb platform Qt6::Core SQLite::SQLite3)
target_compile_definitions(bench_db PRIVATE ZOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
