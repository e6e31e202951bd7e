#include "app/app.h"
#include "tests/helpers/fixture.h"
#include "other/other.h"
