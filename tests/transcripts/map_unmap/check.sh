cmp m.r8 expected_m.r8 && cmp u.r8 expected_u.r8 && cmp u.g8 expected_u.g8 && cmp u.b8 expected_u.b8
