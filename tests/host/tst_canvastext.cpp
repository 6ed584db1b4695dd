#include <hostcanvastext.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

// Words on the canvas: measured as the font's own metrics measure them,
// drawn as Qt draws them wherever they read on the screen, and as a faint
// bar over each line's place where the view makes them specks.
class tst_CanvasText : public QObject
{
    Q_OBJECT

private slots:
    void measures_data();
    void measures();
    void drawn_data();
    void drawn();

private:
    struct Ink
    {
        QRect box;        // of every pixel not white
        int darkest = 255; // the least grey value
        QList<QPair<int, int>> bands; // runs of rows holding ink
        bool gapAcross = false;        // a blank column amid the first band's ink
    };
    static Ink inkOf(const QImage &image);
};

namespace {

QFont fontOf(int pixels, bool bold)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QImage blank()
{
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

tst_CanvasText::Ink tst_CanvasText::inkOf(const QImage &image)
{
    Ink ink;
    int bandStart = -1;
    for (int y = 0; y < image.height(); ++y) {
        bool rowInked = false;
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (grey == 255)
                continue;
            rowInked = true;
            ink.box |= QRect(x, y, 1, 1);
            ink.darkest = std::min(ink.darkest, grey);
        }
        if (rowInked && bandStart < 0)
            bandStart = y;
        if (!rowInked && bandStart >= 0) {
            ink.bands.append({bandStart, y - 1});
            bandStart = -1;
        }
    }
    if (!ink.bands.isEmpty()) {
        const auto [top, bottom] = ink.bands.first();
        for (int x = ink.box.left(); x <= ink.box.right(); ++x) {
            bool inked = false;
            for (int y = top; y <= bottom && !inked; ++y)
                inked = qGray(image.pixel(x, y)) != 255;
            ink.gapAcross = ink.gapAcross || !inked;
        }
    }
    return ink;
}

void tst_CanvasText::measures_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("names, bold") << 10 << true << QStringList{"R1", "Rfeedback_long", "R1", "W"};
    QTest::newRow("values") << 9 << false << QStringList{"1k", "100meg", "DC 5 AC 1", "1k"};
    QTest::newRow("parameters, one a line") << 9 << false << QStringList{"R=1k\nC=10n", "R=1k", "C=10n\nR=1k\nL=1m"};
}

// Each text as fresh metrics of the font give it, whichever was measured
// before (a cache keyed wrongly would hand one text another's width).
void tst_CanvasText::measures()
{
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QStringList, texts);
    const HostCanvasText words(pixels, bold);
    const QFontMetricsF metrics(fontOf(pixels, bold));
    for (const QString &text : texts) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        qreal widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        QCOMPARE(words.advance(text), metrics.horizontalAdvance(text));
        QCOMPARE(words.size(text), QSizeF(widest, metrics.height() * lines.size()));
    }
    QCOMPARE(words.size(QString()), QSizeF());
}

void tst_CanvasText::drawn_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<qreal>("sx");
    QTest::addColumn<qreal>("sy");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asWords");
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QTest::newRow("name at full size") << 10 << true << 1.0 << 1.0 << left << "R12" << true;
    QTest::newRow("name three pixels high") << 10 << true << 0.3 << 0.3 << left << "I I I I" << true;
    QTest::newRow("name under three pixels") << 10 << true << 0.29 << 0.29 << left << "I I I I" << false;
    QTest::newRow("terminal name three pixels high") << 8 << false << 0.375 << 0.375 << left << "in" << true;
    QTest::newRow("terminal name right-aligned, specks") << 8 << false << 0.25 << 0.25
                                                          << int(Qt::AlignRight | Qt::AlignVCenter) << "out" << false;
    QTest::newRow("net label centred, specks") << 11 << true << 0.2 << 0.2 << int(Qt::AlignCenter) << "OUT" << false;
    QTest::newRow("value far zoomed out") << 9 << false << 0.06 << 0.06 << int(Qt::AlignLeft | Qt::AlignTop)
                                          << "100meg" << false;
    // Specks by their level of detail, stretched upward so that each
    // line's bar stands apart.
    QTest::newRow("parameters of two lines, specks") << 9 << false << 0.05 << 2.0
                                                     << int(Qt::AlignLeft | Qt::AlignTop) << "R=1k\nC=10n" << false;
}

// Where the words read, the picture is Qt's own drawText; where they would
// be under three pixels high, a lighter bar across each line, where the
// words stand and no wider.
void tst_CanvasText::drawn()
{
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(qreal, sx);
    QFETCH(qreal, sy);
    QFETCH(int, flags);
    QFETCH(QString, text);
    QFETCH(bool, asWords);
    const HostCanvasText words(pixels, bold);
    const QFontMetricsF metrics(fontOf(pixels, bold));
    // Wider and taller than the words: the alignment places them.
    const QRectF place(200, 20, words.size(text).width() + 40, words.size(text).height() + 20);

    QImage drawn = blank();
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(sx, sy);
        painter.setPen(Qt::black);
        words.draw(&painter, place, flags, text);
    }
    QImage byQt = blank();
    {
        QPainter painter(&byQt);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(sx, sy);
        painter.setPen(Qt::black);
        painter.setFont(fontOf(pixels, bold));
        painter.drawText(place, flags, text);
    }
    if (asWords) {
        QCOMPARE(drawn, byQt);
        return;
    }
    QVERIFY(drawn != byQt);
    const Ink ink = inkOf(drawn);
    QVERIFY(!ink.box.isEmpty());
    // Faint: black at 40 % over white, never the words' full black.
    QVERIFY2(ink.darkest >= 140, qPrintable(QString::number(ink.darkest)));
    QCOMPARE(ink.bands.size(), text.count(QLatin1Char('\n')) + 1);
    QVERIFY(!ink.gapAcross);
    // Where the words would stand: within the lines' block as the flags
    // align it, as wide as the widest line.
    const QSizeF block = words.size(text);
    const qreal x = flags & Qt::AlignRight    ? place.right() - block.width()
                    : flags & Qt::AlignHCenter ? place.center().x() - block.width() / 2
                                               : place.left();
    const qreal y = flags & Qt::AlignVCenter ? place.center().y() - block.height() / 2 : place.top();
    const QRectF expected = QTransform::fromScale(sx, sy).mapRect(QRectF(QPointF(x, y), block));
    QVERIFY2(expected.adjusted(-1, -1, 1, 1).contains(QRectF(ink.box)),
             qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside %5,%6 %7x%8")
                            .arg(ink.box.x()).arg(ink.box.y()).arg(ink.box.width()).arg(ink.box.height())
                            .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())));
    QVERIFY(ink.box.width() >= expected.width() - 1);
}

QTEST_MAIN(tst_CanvasText)
#include "tst_canvastext.moc"
