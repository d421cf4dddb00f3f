#include "app/price_alert_controller.h"

#include <QDateTime>

#include "market/aliases.h"
#include "market/codes.h"
#include "market/market_hours.h"
#include "market/monitor.h"
#include "market/price_alerts.h"
#include "ui/floating/float_manager.h"
#include "ui/notifier.h"

namespace {

constexpr int ALERT_BALLOON_MS = 6000;
constexpr int ALERT_MESSAGE_MS = 8000;

// The quotes of the snapshot but those the exchange stamped on another day than its own today
// at `now`. Until a stock's first trade of the day the provider still sends the previous close,
// which must not fire a level.
QuoteSnapshot without_other_days(const QuoteSnapshot& quotes, const QDateTime& now) {
    QuoteSnapshot kept;
    for (const Quote& quote : quotes) {
        const Market market = market_of(quote.code).value_or(Market::China);
        const std::optional<QDate> stamped = quote_date(quote);
        if (!stamped || *stamped == market_time(market, now).date()) {
            kept.insert(quote);
        }
    }
    return kept;
}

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
            [this](const QDateTime& at, bool in_session) { _on_refreshed(at, in_session); });
}

void PriceAlertController::_on_refreshed(const QDateTime& at, bool in_session) {
    if (!in_session) {
        return;
    }
    const QuoteSnapshot quotes = without_other_days(_monitor.quotes(), at);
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
