# Nothing was sent: the print file was never made.
test ! -e never.prn
