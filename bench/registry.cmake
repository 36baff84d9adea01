# Settings-store changes made durable, and value lookups in a key with many values, beside the
# same values in plain maps written whole and made durable the same way.
zova_bench(registry SOURCES registry.cpp LINKS platform Qt6::Core)
