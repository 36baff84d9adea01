# Settings-store changes made durable, and value lookups in a key with many values.
zova_bench(registry SOURCES registry.cpp LINKS platform Qt6::Core)
