#include "../other/other.h"
