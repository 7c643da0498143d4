// Same as error.h; kept so either name can be included.
#pragma once

#include "tavrenso/system/error.h"
