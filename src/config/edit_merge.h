#pragma once

#include "config/json_access.h"

// An edit of the file by other hands merged with what the program changed since it read or
// wrote the file (`read`): each member takes the side that changed it. Where both changed one,
// the program's change counts, as it is applied after the edit; maps that both changed are
// merged member by member.
Json merge_edit(const Json& read, const Json& program, const Json& edited);
