# Posted messages per second (same thread, across threads) and the cross-thread send round trip.
zova_bench(messages SOURCES messages.cpp LINKS platform)
