// Forwards to platform/console/stops.h, where the header now lies,
// for the files that still include it by its old path (the sort, the lists' writer, the pages);
// new code includes the folder's path.
#pragma once

#include "platform/console/stops.h"
