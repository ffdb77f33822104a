#include "OpenGL/MouseDispatch.h"

#include <gtest/gtest.h>

TEST(MouseDispatch, WorkflowEditTargetAndToolChooseTheOperation)
{
    using Op = EditOperation;
    // Rows: edit target 2, then 3; columns: tools 0, 1, 2 and an unknown tool 5.
    const Op designing[2][4] = {{Op::surfaceElement, Op::surfacePaint, Op::none, Op::none},
                                {Op::volumeSketch, Op::surfacePaint, Op::eraser, Op::none}};
    for (int workflow = 0; workflow < 3; ++workflow)
        for (int target = 2; target <= 3; ++target)
            for (int k = 0; k < 4; ++k) {
                const int tool = k < 3 ? k : 5;
                SCOPED_TRACE(testing::Message() << workflow << " " << target << " " << tool);
                const Op expected = workflow == 2 ? Op::linearFieldDesign : designing[target - 2][k];
                EXPECT_EQ(pressOperation(workflow, target, tool), expected);
                // Linear Field Design takes no drags; every other press's operation takes its own.
                EXPECT_EQ(dragOperation(workflow, target, tool), workflow == 2 ? Op::none : expected);
            }
}
