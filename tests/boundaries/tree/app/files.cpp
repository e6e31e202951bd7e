#include "lib/lib.h"
#include "lib/lib_files.h"
