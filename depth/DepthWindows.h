#pragma once

// How the depth windows join the rest of the program: at start-up the window creators learn the
// classes of the market-by-price (kind 5) and market-by-order (kind 12) windows, and the
// market-by-order relay (kind 43) is made in its worker thread.
void InstallDepthWindows();
