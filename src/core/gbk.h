#pragma once

#include <QByteArrayView>
#include <QString>

// Decodes GBK text and its GB18030 superset, four-byte sequences included. Every byte sequence
// that is not valid, a multi-byte sequence cut off at the end among them, becomes one U+FFFD;
// decoding never fails.
QString decode_gbk(QByteArrayView bytes);

// Whether this system decodes GB18030's four-byte sequences of the BMP (a Windows without code
// page 54936 has GBK only); where it does not, they become U+FFFD. Names from the quote
// provider are GBK, so they decode either way.
bool gbk_decodes_four_byte_sequences();
