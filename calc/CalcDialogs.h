#pragma once

// Enters the calculators as the windows of their application commands and the zero-coupon
// yield-curve dialog as the window the logon makes for kind 60 (at start-up, before any
// command runs).
void InstallCalculators();
