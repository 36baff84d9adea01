# Implied volatilities of an option chain: the market watch's Newton search and the calculators'
# bisection.
# No bare reference: the two searches are the program's two ways to the same volatility, each
# the other's yardstick.
zova_bench(pricing SOURCES pricing.cpp LINKS services)
