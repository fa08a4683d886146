#include "platform/printer_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fd_io.h"

namespace {

constexpr uint8_t kReady = kPrinterNotBusy | kPrinterSelected;

struct PrinterPort {
    int fd; // the file or device behind port 0; -1 until it is opened
};
PrinterPort g_printerPort = {-1};

// Opened at the first call and kept for the rest of the run, as a printer stays attached. A file is
// appended to, never truncated: like paper in a printer it collects every job sent in turn, and a user's
// file is never lost by naming it.
bool port_attached() {
    if (g_printerPort.fd >= 0) return true;
    const char* target = getenv("GX_LPT1");
    if (!target || target[0] == '\0') return false;
    const int fd = open(target, O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
    g_printerPort.fd = fd_adopt(fd);
    return g_printerPort.fd >= 0;
}

// A device or disk that is full has run out of paper; any other failure is an I/O error.
uint8_t print_byte(uint8_t byte) {
    if (fd_write_all(g_printerPort.fd, &byte, 1) == 1) return kReady;
    return static_cast<uint8_t>(kPrinterSelected | (errno == ENOSPC ? kPrinterOutOfPaper : kPrinterIoError));
}

} // namespace

// A port with nothing behind it answers no handshake: the BIOS gives up waiting and reports a time-out.
uint8_t bios_printer(uint8_t function, uint16_t port, uint8_t byte) {
    if (port != 0 || !port_attached()) return kPrinterTimeOut;
    if (function == kPrinterPrintByte) return print_byte(byte);
    return kReady;
}

void printer_port_reset() {
    if (g_printerPort.fd >= 0) close(g_printerPort.fd);
    g_printerPort.fd = -1;
}
