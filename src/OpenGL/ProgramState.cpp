#include "OpenGL/ProgramState.h"

int programUiMode = 0;
int gGrabbedHandle = -1;
