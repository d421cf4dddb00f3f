#pragma once

// Whether this Windows program runs under Wine rather than on Windows; always false elsewhere.
bool running_under_wine();

// Why a test that serves TLS itself is skipped under Wine: a Windows program cannot serve TLS
// there, nor trust an authority it brings itself.
inline constexpr char NO_TLS_SERVER_UNDER_WINE[] =
    "Wine finds no certificate to serve TLS with (wine_differences/certificates_a_program_brings)";
