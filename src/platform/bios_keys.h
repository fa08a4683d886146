// Key values as the BIOS keyboard service gives them: the character code, or minus the scan code of a key
// without one.
#pragma once

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyHome = -71;
constexpr int kKeyUp = -72;
constexpr int kKeyPageUp = -73;
constexpr int kKeyLeft = -75;
constexpr int kKeyRight = -77;
constexpr int kKeyEnd = -79;
constexpr int kKeyDown = -80;
constexpr int kKeyPageDown = -81;
constexpr int kKeyInsert = -82;
constexpr int kKeyDelete = -83;
constexpr int kKeyF1 = -59; // F1 to F10 are -59 to -68
