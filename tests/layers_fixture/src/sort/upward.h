// A header of the layer check's fixture that includes a room beside its own.
#pragma once

#include "board/records.h"
#include "platform/files/record_file.h"
