#include "gui/RefusalText.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

// The status bar's reason names the file by its name: a path without a folder is its own name,
// and the replacement went on finding it for ever.
TEST(RefusalText, ABareNameAndAPathNameTheFileOnce)
{
    const HangGuard guard("the refusal's texts");
    EXPECT_EQ(refusalReason("ERROR: couldn't open flat.obj: No such file or directory", "flat.obj"),
              "Couldn't open flat.obj: No such file or directory");
    EXPECT_EQ(refusalReason("Cannot load the mesh flat.obj: the file holds no faces (3 vertices)", "flat.obj"),
              "The file holds no faces (3 vertices)");
    EXPECT_EQ(refusalReason("/data/in/flat.obj, line 4: \"x\" is not a number", "/data/in/flat.obj"),
              "\"x\" is not a number (line 4)");
    EXPECT_EQ(refusalStatus("couldn't read a.tens3d: it is a folder, not a file", "a.tens3d"),
              "Couldn't read a.tens3d: it is a folder, not a file");
}
