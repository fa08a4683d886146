# PSAVE writes new files with lower-case names.
cmp all.map expected_all.map && cmp tail.map expected_tail.map
