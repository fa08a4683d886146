// The HP PaintJet: colour images at 180 dots per inch, each pixel a 2 x 2 pattern of eight-colour dots.
#pragma once

// The PAINTJET row's routine. Returns a result code.
[[nodiscard]] int print_paintjet();
