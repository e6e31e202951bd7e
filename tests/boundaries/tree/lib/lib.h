#pragma once
#include "lib/lib_files.h"
