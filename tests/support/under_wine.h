#pragma once

// Whether this Windows program runs under Wine rather than on Windows; always false elsewhere.
bool running_under_wine();
