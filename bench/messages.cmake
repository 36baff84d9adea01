# Posted messages per second (same thread, across threads) and the cross-thread send round trip.
# No bare reference yet (its bare form: Qt's own posted events between the same threads).
zova_bench(messages SOURCES messages.cpp LINKS platform)
