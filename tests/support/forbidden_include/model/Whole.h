#pragma once
// The whole model, which the rules keep off the view's picker.
#include "model/Part.h"
