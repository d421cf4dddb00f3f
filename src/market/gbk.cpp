#include "market/gbk.h"

#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/system_decoder.h"

// The decoders at hand disagree on invalid input (private-use characters, the euro sign for
// 0x80, a cut-off tail dropped without a trace), so this file finds the sequences itself and
// asks the platform's decoder only once, for the mapping of every valid sequence.

namespace {

constexpr char16_t REPLACEMENT = u'\uFFFD';

constexpr int LEAD_COUNT = 0xFE - 0x81 + 1;  // 126 lead bytes, 0x81 to 0xFE
constexpr int TRAIL_COUNT = 0xFE - 0x40;     // 190 trail bytes, 0x40 to 0xFE without 0x7F
constexpr int TWO_BYTE_COUNT = LEAD_COUNT * TRAIL_COUNT;  // 23940
// Four-byte sequences count up from 81 30 81 30; the first 39420 cover the rest of the BMP,
// those from 90 30 81 30 on the supplementary planes, in order.
constexpr int FOUR_BYTE_BMP_COUNT = 39420;
constexpr int FOUR_BYTE_SUPPLEMENTARY_FIRST = 189000;
constexpr int FOUR_BYTE_SUPPLEMENTARY_COUNT = 0x100000;

struct Tables {
    std::array<char16_t, TWO_BYTE_COUNT> two_byte;
    std::array<char16_t, FOUR_BYTE_BMP_COUNT> four_byte;
    bool gb18030 = false;
};

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

QByteArray two_byte_sequence(int index) {
    const int trail = index % TRAIL_COUNT;
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(0x81 + index / TRAIL_COUNT);
    bytes[1] = static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    return bytes;
}

QByteArray four_byte_sequence(int linear) {
    QByteArray bytes(4, '\0');
    bytes[3] = static_cast<char>(0x30 + linear % 10);
    linear /= 10;
    bytes[2] = static_cast<char>(0x81 + linear % 126);
    linear /= 126;
    bytes[1] = static_cast<char>(0x30 + linear % 10);
    bytes[0] = static_cast<char>(0x81 + linear / 10);
    return bytes;
}

// The platform's decoder for sequences of the given width: Qt's GB18030 decoder when it has one
// (ICU), else the system's code page 54936 (GB18030). Two-byte sequences are GBK's, which code
// page 936 decodes as well, so a system without 54936 still reads them.
std::optional<QString> platform_decode(const QByteArray& bytes, int width) {
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) {
        return QString(decoder.decode(bytes));
    }
    return decode_with_system_gb18030(bytes, width);
}

// Fills `table` with the character of each of its sequences. Every valid sequence stands for one
// BMP character, so one decode of them all must give exactly one UTF-16 unit each; when it does
// not, each sequence is decoded on its own.
template <std::size_t N>
bool fill_table(std::array<char16_t, N>& table, QByteArray (*sequence)(int), int width) {
    QByteArray all;
    all.reserve(static_cast<qsizetype>(N) * width);
    for (std::size_t i = 0; i < N; ++i) {
        all.append(sequence(static_cast<int>(i)));
    }
    const std::optional<QString> text = platform_decode(all, width);
    if (!text) {
        table.fill(REPLACEMENT);
        return false;
    }
    if (text->size() == static_cast<qsizetype>(N)) {
        for (std::size_t i = 0; i < N; ++i) {
            table[i] = text->at(static_cast<qsizetype>(i)).unicode();
        }
        return true;
    }
    for (std::size_t i = 0; i < N; ++i) {
        const std::optional<QString> one = platform_decode(sequence(static_cast<int>(i)), width);
        table[i] = one && one->size() == 1 ? one->at(0).unicode() : REPLACEMENT;
    }
    return true;
}

const Tables& tables() {
    static const std::unique_ptr<const Tables> built = [] {
        auto made = std::make_unique<Tables>();
        if (!fill_table(made->two_byte, two_byte_sequence, 2)) {
            std::fputs(
                "lanmoor: no GBK decoder on this system; quote names will show as "
                "\xEF\xBF\xBD\n",
                stderr);
        }
        made->gb18030 = fill_table(made->four_byte, four_byte_sequence, 4);
        return std::unique_ptr<const Tables>(std::move(made));
    }();
    return *built;
}

}  // namespace

bool gbk_decodes_gb18030() {
    return tables().gb18030;
}

QString decode_gbk(QByteArrayView bytes) {
    const Tables& table = tables();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();

    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = out;

    qsizetype at = 0;
    while (at < size) {
        // Replies are mostly ASCII digits: widen eight bytes at a time while none has its top bit.
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + at, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            for (int i = 0; i < 8; ++i) {
                out[i] = data[at + i];
            }
            out += 8;
            at += 8;
        }
        if (at >= size) {
            break;
        }
        const unsigned char lead = data[at];
        if (lead < 0x80) {
            *out++ = lead;
            ++at;
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || at + 1 >= size) {
            *out++ = REPLACEMENT;
            ++at;
            continue;
        }
        const unsigned char second = data[at + 1];
        if (in_range(second, 0x30, 0x39)) {
            if (at + 3 >= size) {
                // A four-byte sequence cut off by the end: one replacement for the whole tail.
                if (at + 2 >= size || in_range(data[at + 2], 0x81, 0xFE)) {
                    *out++ = REPLACEMENT;
                    at = size;
                    continue;
                }
            }
            const unsigned char third = data[at + 2];
            const unsigned char fourth = at + 3 < size ? data[at + 3] : 0;
            if (!in_range(third, 0x81, 0xFE) || !in_range(fourth, 0x30, 0x39)) {
                // Only the lead is spent; the bytes after it are read again on their own.
                *out++ = REPLACEMENT;
                ++at;
                continue;
            }
            const int linear =
                (((lead - 0x81) * 10 + (second - 0x30)) * 126 + (third - 0x81)) * 10 +
                (fourth - 0x30);
            if (linear < FOUR_BYTE_BMP_COUNT) {
                *out++ = table.four_byte[static_cast<std::size_t>(linear)];
            } else if (linear >= FOUR_BYTE_SUPPLEMENTARY_FIRST &&
                       linear < FOUR_BYTE_SUPPLEMENTARY_FIRST + FOUR_BYTE_SUPPLEMENTARY_COUNT) {
                const char32_t code_point =
                    0x10000 + static_cast<char32_t>(linear - FOUR_BYTE_SUPPLEMENTARY_FIRST);
                *out++ = QChar::highSurrogate(code_point);
                *out++ = QChar::lowSurrogate(code_point);
            } else {
                *out++ = REPLACEMENT;
            }
            at += 4;
            continue;
        }
        if (in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE)) {
            const int trail = second < 0x7F ? second - 0x40 : second - 0x41;
            *out++ = table.two_byte[static_cast<std::size_t>((lead - 0x81) * TRAIL_COUNT + trail)];
            at += 2;
            continue;
        }
        // A bad second byte: an ASCII one is read again as itself, 0xFF goes with the lead.
        *out++ = REPLACEMENT;
        at += second < 0x80 ? 1 : 2;
    }
    text.truncate(out - begin);
    return text;
}
