cp "$TESTDATA/tga/cut-tga-rows.tga" in.tga
