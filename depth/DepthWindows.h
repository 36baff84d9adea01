#pragma once

// How the depth windows join the rest of the program: at start-up the window creators learn the
// classes of the market-by-price windows (kind 5) and the treasury-bill window (kind 74).
void InstallDepthWindows();
