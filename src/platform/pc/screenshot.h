// PNG files of the monitor's picture.
#pragma once

#include "platform/pc/monitor.h"

// 8-bit RGB at the picture's size. 0, or -1 when the file cannot be written (reported on standard error).
[[nodiscard]] int screenshot_write(const char* path, const Picture& picture);
