#pragma once

#include "config/json_access.h"

// The default floating-window style and the default document, made from the table of keys;
// every document starts as a copy of these.
extern const Json DEFAULT_STYLE;
extern const Json DEFAULT_CONFIG;
