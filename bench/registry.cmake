# Settings-store changes made durable, and value lookups in a key with many values.
# No bare reference: the settings store is the program's own file format.
zova_bench(registry SOURCES registry.cpp LINKS platform Qt6::Core)
