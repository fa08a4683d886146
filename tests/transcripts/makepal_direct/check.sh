cmp a.map expected_a.map && cmp b.map expected_b.map
