// A picker that includes the whole model although the rules allow it only the part: the check
// must report it.
#include "model/Part.h"
#include "model/Whole.h"
