#pragma once
// The upper library may include the lower one.
#include "lower/Lower.h"
