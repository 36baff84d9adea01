zova_bench(framing SOURCES framing.cpp LINKS protocol)
