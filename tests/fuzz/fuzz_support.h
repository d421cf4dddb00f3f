#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

// A broken property is a finding like a crash: report it and stop, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The input read both as UTF-8 (what hand-made seeds are) and as raw UTF-16, which reaches
// unpaired surrogates and any other code unit.
inline std::pair<QString, QString> texts_from_bytes(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<qsizetype>(size);
    return {QString::fromUtf8(reinterpret_cast<const char*>(data), length),
            QString(reinterpret_cast<const QChar*>(data), length / 2)};
}
