cmp ega.map expected_ega.map && cmp m.r8 expected_m.r8
