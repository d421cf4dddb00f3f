/*
 * Checks fits_on_a_screen against a table of window rectangles and two fixed screen areas. Qt Test
 * runs the _data function first, then the test body once per row, so a new case needs only a new
 * row.
 */
#include <QList>
#include <QRect>
#include <QTest>

#include "ui/window_placement.h"

namespace {

// The available areas of two screens side by side: a 1920×1080 one with a 40-pixel taskbar at
// its bottom, and a 1280×1024 one to its right.
const QList<QRect> SCREENS = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};

}  // namespace

class TestWindowPlacement final : public QObject {
    Q_OBJECT

private slots:
    // A place is its frame's top-left and its inside's size.
    void a_kept_place_is_used_only_where_the_window_can_be_taken_hold_of_data() {
        // Column names and types must match the QFETCH calls in the test body, which look them up
        // by name at run time.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("usable");
        QTest::newRow("on the first screen") << QRect(100, 100, 780, 440) << true;
        QTest::newRow("on the second screen") << QRect(2000, 300, 780, 440) << true;
        QTest::newRow("as large as the area") << QRect(0, 0, 1920, 1040) << true;
        // 180 of the 780 pixels of width stay on screen (-600 + 780); the -770 row below leaves
        // only 10 and is refused.
        QTest::newRow("partly off the left edge, its title bar in reach")
            << QRect(-600, 100, 780, 440) << true;
        QTest::newRow("its bottom under the taskbar") << QRect(100, 900, 780, 440) << true;
        QTest::newRow("a million pixels tall") << QRect(100, 100, 800, 1000000) << false;
        // 3200 is the width of both areas together, so a size must fit one screen, not their sum.
        QTest::newRow("wider than any screen") << QRect(0, 100, 3200, 440) << false;
        // 1075 is past the area's end at 1040, though still within the 1080-pixel screen.
        QTest::newRow("a sliver above the bottom edge") << QRect(100, 1075, 780, 440) << false;
        QTest::newRow("its title bar under the taskbar") << QRect(100, 1030, 780, 440) << false;
        QTest::newRow("its title bar above the top edge") << QRect(100, -10, 780, 440) << false;
        // Only 40 pixels lie on the first screen; the other 740 are on the second.
        QTest::newRow("across both screens") << QRect(1880, 100, 780, 440) << true;
        QTest::newRow("barely a corner left") << QRect(-770, 100, 780, 440) << false;
        // 1030 would still be inside the first area's height, but the second ends at 1024.
        QTest::newRow("below the shorter screen") << QRect(2000, 1030, 780, 440) << false;
        QTest::newRow("where no screen is any more") << QRect(4000, 100, 780, 440) << false;
    }
    void a_kept_place_is_used_only_where_the_window_can_be_taken_hold_of() {
        QFETCH(QRect, place);
        QFETCH(bool, usable);
        QCOMPARE(fits_on_a_screen(place, SCREENS), usable);
    }
};

// The areas are passed in as plain rectangles, so a QCoreApplication is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
