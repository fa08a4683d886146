// The HP LaserJet: grey images at DPI dots per inch, each pixel 2 x 2 black-or-white dots.
#pragma once

// The LASERJET row's routine. Returns a result code.
[[nodiscard]] int print_laserjet();
