// The sample files that the Targa, PPM and GIF suites check field by field against their manifest. A clone
// of this tree alone has no such folder: the suites then have no cases, and this test says so in one line.
// With the folder it makes sure that no format's list came out empty, which would pass unseen.
#include <gtest/gtest.h>

#include "format_support.h"

namespace {

TEST(SampleFiles, ManifestListsEveryFormat) {
    if (!format_test::samples_present())
        GTEST_SKIP() << "sample-file suites skipped: no manifest.json in " << format_test::testdata_dir()
                     << " (GX_TESTDATA names the folder)";
    for (const char* format : {"gif", "tga", "ppm"})
        EXPECT_FALSE(format_test::manifest_files(format).empty()) << "no " << format << " entries";
}

} // namespace
