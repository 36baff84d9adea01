#pragma once

// How the depth windows join the rest of the program: at start-up the window creators learn the
// classes of the market-by-price windows (kind 5), the treasury-bill window (kind 74), the spread
// market-by-price window (kind 8) and the market-by-order window (kind 12), and the market-by-order
// relay (kind 43) is made in its worker thread.
void InstallDepthWindows();
