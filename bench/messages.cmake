# Posted messages per second (same thread, across threads) and the cross-thread send round trip.
# Beside each, the bare reference: Qt's own posted events (and a blocking queued call) between
# the same threads.
zova_bench(messages SOURCES messages.cpp LINKS platform)
