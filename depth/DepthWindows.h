#pragma once

// How the depth windows join the rest of the program: at start-up the window creators learn the
// class of the market-by-price windows (kind 5).
void InstallDepthWindows();
