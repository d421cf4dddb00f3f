#pragma once

#include <QByteArrayView>
#include <QString>

// Decodes GBK text and its GB18030 superset, four-byte sequences included. Every byte sequence
// that is not valid, a multi-byte sequence cut off at the end among them, becomes one U+FFFD;
// decoding never fails.
QString decode_gbk(QByteArrayView bytes);
