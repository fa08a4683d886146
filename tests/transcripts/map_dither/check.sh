cmp m.r8 expected_m.r8 && cmp d.r8 expected_d.r8
