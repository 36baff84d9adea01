# The live options chain of 200 strikes: a burst of broadcasts touching each of its 400 options
# through the relay and the subscription window (implied volatility and greeks computed) to the
# chain's painted cells, beside a bare thread doing the same conversion and pricing and a plain
# table written and painted.
zova_bench(optionchainlive SOURCES ${CMAKE_CURRENT_LIST_DIR}/optionchainlive.cpp
           LINKS quotes comm shell Qt6::Widgets)
