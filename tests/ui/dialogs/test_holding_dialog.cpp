/*
 * Checks the dialog that edits a holding, meaning a number of shares and an optional cost per
 * share. One test reads back the values the dialog starts with; the other types costs key by key
 * and follows each through the field's text, the OK button and the value returned by holding().
 */
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ui/dialogs/holding_dialog.h"

class TestHoldingDialog final : public QObject {
    Q_OBJECT

private slots:
    void starts_with_the_holding_it_is_given() {
        const HoldingDialog dialog(QStringLiteral("贵州茅台（600519）"),
                                   Holding{1'000'000'000, Decimal::parse(u"1450.5")});
        // A QSpinBox stops at 99 by default, so a billion shares only survives if the dialog
        // raises the maximum.
        QCOMPARE(dialog.findChild<QSpinBox*>("shares")->value(), 1'000'000'000);
        QCOMPARE(dialog.findChild<QLineEdit*>("cost")->text(), QStringLiteral("1450.5"));
        const HoldingDialog empty(QStringLiteral("平安银行（000001）"), std::nullopt);
        QCOMPARE(empty.holding(), (Holding{0, std::nullopt}));
    }

    void takes_a_cost_up_to_the_limit_with_four_decimals_data() {
        QTest::addColumn<QString>("typed");
        // Differs from typed where the field refuses a key: the fifth decimal of 9.12345 and the
        // minus of -1 never appear.
        QTest::addColumn<QString>("shown");  // what the field keeps
        // Tells apart the rows with no cost: an empty field may be confirmed, a lone point or
        // 10000000.01 may not.
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("cost");  // empty: not known
        QTest::newRow("empty: not known") << ""
                                          << "" << true << "";
        QTest::newRow("four decimals") << "9.1234"
                                       << "9.1234" << true << "9.1234";
        QTest::newRow("a fifth decimal cannot be typed") << "9.12345"
                                                         << "9.1234" << true << "9.1234";
        QTest::newRow("the limit") << "10000000"
                                   << "10000000" << true << "10000000";
        QTest::newRow("beyond the limit") << "10000000.01"
                                          << "10000000.01" << false << "";
        QTest::newRow("a point alone") << "."
                                       << "." << false << "";
        QTest::newRow("no sign") << "-1"
                                 << "1" << true << "1";
    }
    void takes_a_cost_up_to_the_limit_with_four_decimals() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, accepted);
        QFETCH(QString, cost);
        HoldingDialog dialog(QStringLiteral("贵州茅台（600519）"), std::nullopt);
        auto* field = dialog.findChild<QLineEdit*>("cost");
        // Keys go through the field's input checks as a user's would; setText would bypass a
        // validator.
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(),
                 accepted);
        const std::optional<Decimal> cost_read = dialog.holding().cost;
        // An unknown cost becomes a null QString, which compares equal to the empty text in the
        // table.
        QCOMPARE(cost_read ? cost_read->plain_text() : QString(), cost);
    }
};

QTEST_MAIN(TestHoldingDialog)
#include "test_holding_dialog.moc"
