#pragma once

#include <QByteArrayView>
#include <QString>

// Decodes GBK text and its GB18030 superset, four-byte sequences included. Every byte sequence
// that is not valid, a multi-byte sequence cut off at the end among them, becomes one U+FFFD;
// decoding never fails.
QString decode_gbk(QByteArrayView bytes);

// Whether this system has GB18030's own table. A Windows without code page 54936 has GBK's
// (code page 936) only: it maps a few pairs differently (A2 E3 to a private-use character, not
// the euro sign) and four-byte sequences of the BMP become U+FFFD. The quote provider's names are
// GBK, so they decode either way.
bool gbk_decodes_gb18030();
