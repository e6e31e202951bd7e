#include "app/app.h"
#include "tests/helpers/fixture.h"
#include "other/other.h"
#include "lib/lib_files.h"
