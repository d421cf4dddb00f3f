#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// How the provider answers for an instrument: mainland stocks and indices, Hong Kong and US stocks
// each have a reply shape and a trading clock of their own.
enum class SimKind { Stock, Index, HongKong, US };

// A listed stock the simulator knows, with its name as the provider sends it (GBK bytes) and a
// previous close in cents around which its price wanders.
struct SimStock {
    QString code;  // market code, "sh600519", "hk00700", "usAAPL"
    QString name;
    QByteArray name_gbk;
    QString pinyin;  // initials of the name's pinyin, "gzmt"
    qint64 prev_close_cents;
    SimKind kind = SimKind::Stock;
    QByteArray symbol;  // the provider's code field of a US stock, "AAPL.OQ"
};

// Real names and codes across Shanghai (main board and STAR), Shenzhen (main board and ChiNext)
// and Beijing, two mainland indices, and stocks listed in Hong Kong and the US.
const std::vector<SimStock>& sim_stocks();
