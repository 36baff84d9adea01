# Implied volatilities of an option chain: the market watch's Newton search and the calculators'
# bisection.
zova_bench(pricing SOURCES pricing.cpp LINKS services)
