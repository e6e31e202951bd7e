#include "app/app.h"

#include <vector>

#include "generated.h"
#include "lib/lib.h"
#include "other/other.h"
#include "tests/helpers/fixture.h"
