#pragma once

#include <QDateTime>
#include <QObject>

class ConfigStore;
class FloatManager;
class Notifier;
class PriceAlerts;
class QuoteMonitor;

// Fires the price alerts after each refresh during a session: tells the user in the status bar
// and a balloon, and flashes the stock's floating windows.
class PriceAlertController final : public QObject {
    Q_OBJECT

public:
    PriceAlertController(QuoteMonitor& monitor, PriceAlerts& alerts, ConfigStore& config,
                         FloatManager& manager, Notifier& notifier, QObject* parent = nullptr);

private:
    void _on_refreshed(const QDateTime& at, bool in_session);

    QuoteMonitor& _monitor;
    PriceAlerts& _alerts;
    ConfigStore& _config;
    FloatManager& _manager;
    Notifier& _notifier;
};
