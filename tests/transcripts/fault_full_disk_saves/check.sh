# After every failed save the picture is still the one loaded.
cmp pic.r8 kept.r8
