#include "app/price_alert_controller.h"

#include <QDateTime>

#include "market/aliases.h"
#include "market/monitor.h"
#include "market/price_alerts.h"
#include "ui/floating/float_manager.h"
#include "ui/notifier.h"

namespace {

constexpr int ALERT_BALLOON_MS = 6000;
constexpr int ALERT_MESSAGE_MS = 8000;

}  // namespace

PriceAlertController::PriceAlertController(QuoteMonitor& monitor, PriceAlerts& alerts,
                                           ConfigStore& config, FloatManager& manager,
                                           Notifier& notifier, QObject* parent)
    : QObject(parent),
      _monitor(monitor),
      _alerts(alerts),
      _config(config),
      _manager(manager),
      _notifier(notifier) {
    connect(&monitor, &QuoteMonitor::refreshed, this,
            [this](const QDateTime&, bool in_session) { _on_refreshed(in_session); });
}

void PriceAlertController::_on_refreshed(bool in_session) {
    if (!in_session) {
        return;
    }
    const QuoteSnapshot& quotes = _monitor.quotes();
    const StockAliases aliases(_config);
    QStringList texts;
    for (const FiredAlert& alert : _alerts.check(quotes)) {
        texts.append(
            alert_text(aliases.display_name(alert.code, quotes.find(alert.code)->name), alert));
        _manager.flash_stock(alert.code);
    }
    // One balloon for the whole reply, as a balloon replaces the one before it; the status bar
    // holds one line.
    if (!texts.isEmpty()) {
        const QString message = alerts_message(texts);
        _notifier.balloon(message, ALERT_BALLOON_MS);
        _notifier.status(QString(message).replace(u'\n', QStringLiteral("  ")), ALERT_MESSAGE_MS);
    }
}
