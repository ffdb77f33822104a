#pragma once
// A lower library that includes the library above it: the include-order check must report it.
#include "upper/Upper.h"
