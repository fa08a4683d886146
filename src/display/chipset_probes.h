// Recognising the super-VGA chipset by its registers or its BIOS, and its memory test.
#pragma once

// Tries the probes in their fixed order: the first that succeeds gives the chipset, 1 to 17; 0 when none
// does.
int probe_chipset();
// How many times the chipset's memory test doubles the 256 KB every VGA has: 0, 1 or 2.
int memory_doublings(int chipset);
