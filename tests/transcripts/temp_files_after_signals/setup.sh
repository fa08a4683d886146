# A large interlaced GIF, so that its pass file is there for a while as it loads.
set -e
pgmramp -diag 3000 3000 | pamtogif -interlace >big.gif 2>/dev/null
