/*
 * Tests the stock aliases kept in the configuration document: which texts count as an alias, how
 * setting, replacing and removing one changes the displayed name, and how unusable stored values
 * are treated. The tests work on the document in memory, through StockAliases or by editing it
 * directly.
 */
#include <QTemporaryDir>
#include <QTest>

#include "config/store.h"
#include "market/aliases.h"

namespace {

// Gives a missing alias a visible text, so that a failed comparison prints it and it cannot pass
// for an empty alias.
QString or_none(const std::optional<QString>& alias) {
    return alias.value_or(QStringLiteral("<none>"));
}

}  // namespace

class TestAliases final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void valid_alias_trims_and_counts_characters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alias");  // empty: no alias
        QTest::newRow("plain") << "甲"
                               << "甲";
        QTest::newRow("blanks around") << "  白酒 一号 \t"
                                       << "白酒 一号";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("sixteen") << QString(16, u'字') << QString(16, u'字');
        // One past the limit: the text is refused as a whole, not cut to sixteen.
        QTest::newRow("seventeen") << QString(17, u'字') << "";
        // Sixteen characters outside the basic plane are 32 UTF-16 units.
        QTest::newRow("sixteen wide characters")
            << QString::fromUcs4(std::u32string(16, U'𠀀').c_str())
            << QString::fromUcs4(std::u32string(16, U'𠀀').c_str());
    }
    void valid_alias_trims_and_counts_characters() {
        QFETCH(QString, text);
        QFETCH(QString, alias);
        // No alias is folded into an empty string here, matching the empty cells of the table.
        QCOMPARE(valid_alias(text).value_or(QString()), alias);
    }

    void set_replace_and_remove() {
        ConfigStore config(_dir.filePath("config.json"));
        config.load();
        StockAliases aliases(config);
        QCOMPARE(aliases.display_name("sh600519", "贵州茅台"), QStringLiteral("贵州茅台"));

        // set returns the alias in force after the call, here the trimmed text.
        QCOMPARE(or_none(aliases.set("sh600519", " 甲 ")), QStringLiteral("甲"));
        QCOMPARE(aliases.display_name("sh600519", "贵州茅台"), QStringLiteral("甲"));
        QCOMPARE(aliases.display_name("sz000001", "平安银行"), QStringLiteral("平安银行"));

        // Too long for an alias: the one in force stays.
        QCOMPARE(or_none(aliases.set("sh600519", QString(17, u'乙'))), QStringLiteral("甲"));
        QCOMPARE(or_none(aliases.alias("sh600519")), QStringLiteral("甲"));

        // Blank text removes the alias, unlike text that is too long, which leaves the old one in
        // place.
        QCOMPARE(or_none(aliases.set("sh600519", "  ")), QStringLiteral("<none>"));
        QCOMPARE(or_none(aliases.alias("sh600519")), QStringLiteral("<none>"));
        // Removal must erase the entry itself; a stored empty string would still count here.
        QVERIFY(json_member(config.data(), "aliases").empty());
    }

    void hand_edited_values_that_are_no_alias_read_as_none() {
        ConfigStore config(_dir.filePath("config.json"));
        config.load();
        // Bypasses set to plant what it would not store: a number, blanks only, and twenty
        // characters where sixteen are allowed.
        config.data()["aliases"] = {
            {"sh600519", 5}, {"sz000001", "   "}, {"sz300750", QString(20, u'长').toStdString()}};
        StockAliases aliases(config);
        for (const char* code : {"sh600519", "sz000001", "sz300750"}) {
            QCOMPARE(aliases.display_name(code, "原名"), QStringLiteral("原名"));
        }
        // forget works on an entry that never was a valid alias. Two of three remaining also shows
        // that the reads above deleted nothing.
        aliases.forget("sh600519");
        QCOMPARE(config.data()["aliases"].size(), std::size_t{2});
    }
};

QTEST_GUILESS_MAIN(TestAliases)
#include "test_aliases.moc"
