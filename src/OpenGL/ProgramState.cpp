#include "OpenGL/ProgramState.h"

int programUiMode = 0;
