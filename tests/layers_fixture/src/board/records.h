// A header of the layer check's fixture whose includes point down.
#pragma once

#include "text/short_string.h"
