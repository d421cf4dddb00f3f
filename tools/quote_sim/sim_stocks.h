#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// A listed stock the simulator knows, with its name as the provider sends it (GBK bytes) and a
// previous close in cents around which its price wanders.
struct SimStock {
    QString code;  // market code, "sh600519"
    QString name;
    QByteArray name_gbk;
    qint64 prev_close_cents;
};

// Real names and codes across Shanghai (main board and STAR), Shenzhen (main board and ChiNext)
// and Beijing.
const std::vector<SimStock>& sim_stocks();
