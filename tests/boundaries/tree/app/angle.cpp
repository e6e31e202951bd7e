#include <other/other.h>
