/*
 * Unit tests for the sub-circuit file format helpers: reading integer and dimension attributes,
 * writing and reading group numbers, packing pictures to bytes and back, compressing projects, and
 * checking sub-circuit names. Each data function fills a table of named rows, and its matching
 * test function fetches the columns and runs one check per row. Most tests feed small XML
 * fragments through element(), which parses them into one shared document.
 */
#include "csubcircuitwriter.h"
#include "subcircuitformat.h"

#include <QDomDocument>
#include <QtTest>

#include <limits>

using namespace SubCircuitFormat;

class tst_SubCircuitFormat : public QObject
{
    Q_OBJECT

private slots:
    void readInt_data();
    void readInt();
    void readDimensions_data();
    void readDimensions();
    void groupText_data();
    void groupText();
    void pictureFromBytes_data();
    void pictureFromBytes();
    void pictureRoundTrip();
    void projectCompression();
    void acceptableName_data();
    void acceptableName();

private:
    // Parses an XML fragment and returns its root element, for tests that need an element to read
    // attributes from.
    static QDomElement element(const QString &xml);
};

QDomElement tst_SubCircuitFormat::element(const QString &xml)
{
    // One document serves every call and is reparsed each time, so each test reads the returned
    // element right away, before the next call.
    static QDomDocument doc;
    doc.setContent(xml);
    return doc.documentElement();
}

void tst_SubCircuitFormat::readInt_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "<E A='42'/>" << QString() << 42;
    QTest::newRow("negative") << "<E A='-7'/>" << QString() << -7;
    // A missing attribute with a null default reads as 0.
    QTest::newRow("missing, no default") << "<E/>" << QString() << 0;
    QTest::newRow("missing, default 5") << "<E/>" << "5" << 5;
    // The default applies only when the attribute is missing: a present but unparsable value such
    // as "five" reads 0, not the default 5.
    QTest::newRow("non-numeric") << "<E A='five'/>" << "5" << 0;
    QTest::newRow("real is not whole") << "<E A='2.5'/>" << QString() << 0;
    QTest::newRow("empty") << "<E A=''/>" << "5" << 0;
    // Rows from here check that a value beyond int range, a real number or hex text yields 0
    // rather than a truncated or converted number.
    QTest::newRow("beyond int") << "<E A='99999999999'/>" << QString() << 0;
    QTest::newRow("hex is not base 10") << "<E A='0x10'/>" << QString() << 0;
}

void tst_SubCircuitFormat::readInt()
{
    QFETCH(QString, xml);
    QFETCH(QString, defaultText);
    QFETCH(int, expected);
    QCOMPARE(SubCircuitFormat::readInt(element(xml), QStringLiteral("A"), defaultText), expected);
}

void tst_SubCircuitFormat::readDimensions_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("zoomFit");
    QTest::newRow("written") << "<Dimensions Width='8' Height='4' Alignment='Center'/>" << 8 << 4 << false;
    // With no attributes, the size falls back to 5 by 5 and the picture zooms to fit.
    QTest::newRow("no attributes") << "<Dimensions/>" << 5 << 5 << true;
    QTest::newRow("ZoomFit") << "<Dimensions Width='6' Height='2' Alignment='ZoomFit'/>" << 6 << 2 << true;
    // Alignment is compared case-sensitively, so "zoomfit" counts as some other value and means
    // centred, while a missing Alignment still means zoom-to-fit.
    QTest::newRow("other case is centred") << "<Dimensions Alignment='zoomfit'/>" << 5 << 5 << false;
    // Unparsable or empty sizes read 0, not the default 5, in line with readInt.
    QTest::newRow("bad numbers read 0") << "<Dimensions Width='x' Height=''/>" << 0 << 0 << true;
}

void tst_SubCircuitFormat::readDimensions()
{
    QFETCH(QString, xml);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, zoomFit);
    const SymbolDimensions dimensions = SubCircuitFormat::readDimensions(element(xml));
    QCOMPARE(dimensions.width, width);
    QCOMPARE(dimensions.height, height);
    QCOMPARE(dimensions.zoomFit, zoomFit);

    // A missing Dimensions element reads as the defaults.
    const SymbolDimensions missing = SubCircuitFormat::readDimensions(QDomElement());
    QCOMPARE(missing.width, 5);
    QCOMPARE(missing.height, 5);
    QVERIFY(missing.zoomFit);
}

void tst_SubCircuitFormat::groupText_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("readBack");
    // Group 0 is written as an empty string, which readGroup reads back as 0.
    QTest::newRow("ungrouped") << 0 << "" << 0;
    QTest::newRow("group 3") << 3 << "3" << 3;
    QTest::newRow("negative stays negative") << -2 << "-2" << -2;
}

void tst_SubCircuitFormat::groupText()
{
    QFETCH(int, group);
    QFETCH(QString, text);
    QFETCH(int, readBack);
    const QString written = SubCircuitFormat::groupText(group);
    QCOMPARE(written, text);
    // An empty but non-null string makes setAttribute store an empty attribute, not leave it out.
    QVERIFY(!written.isNull()); // an empty attribute, not a missing one
    QDomDocument doc;
    QDomElement parameter = doc.createElement(QLatin1String(Parameter));
    parameter.setAttribute(QLatin1String(Group), written);
    QCOMPARE(readGroup(parameter), readBack);
}

void tst_SubCircuitFormat::pictureFromBytes_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<bool>("isPicture");
    const qint64 max = std::numeric_limits<qint64>::max();
    // A picture needs width × height × 4 bytes, so 2 × 3 needs 24; fewer bytes give a null image,
    // and any extra bytes are ignored.
    QTest::newRow("2 x 3, exact") << qint64(2) << qint64(3) << 24 << true;
    QTest::newRow("2 x 3, extra bytes ignored") << qint64(2) << qint64(3) << 40 << true;
    QTest::newRow("2 x 3, one byte short") << qint64(2) << qint64(3) << 23 << false;
    QTest::newRow("2 x 3, no bytes") << qint64(2) << qint64(3) << 0 << false;
    QTest::newRow("0 x 0, no picture") << qint64(0) << qint64(0) << 0 << false;
    QTest::newRow("negative width") << qint64(-2) << qint64(3) << 24 << false;
    QTest::newRow("both negative") << qint64(-2) << qint64(-3) << 24 << false;
    // 65536 × 65536 = 2^32, which wraps to 0 in 32-bit arithmetic, so a plain int product would
    // wrongly pass a size check against 24 bytes.
    QTest::newRow("product overflows 32 bits") << qint64(65536) << qint64(65536) << 24 << false;
    QTest::newRow("product overflows 64 bits") << max << max << 24 << false;
    // A side one pixel past MaxPictureSide is rejected even when enough bytes are given.
    QTest::newRow("beyond the cap") << qint64(MaxPictureSide + 1) << qint64(1) << 24 << false;
}

void tst_SubCircuitFormat::pictureFromBytes()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(int, byteCount);
    QFETCH(bool, isPicture);
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (int i = 0; i < byteCount; ++i)
        bytes[i] = char(i * 7);
    const QImage image = SubCircuitFormat::pictureFromBytes(width, height, bytes);
    QCOMPARE(!image.isNull(), isPicture);
    if (!isPicture)
        return;
    QCOMPARE(image.size(), QSize(int(width), int(height)));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.constScanLine(y)), int(width) * 4),
                 bytes.mid(y * int(width) * 4, int(width) * 4));
}

void tst_SubCircuitFormat::pictureRoundTrip()
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(1, 0, QColor(200, 100, 50, 128)); // translucent keeps its colour
    picture.setPixelColor(2, 1, QColor(0, 0, 0, 0));
    const QByteArray bytes = pictureBytes(picture);
    // 3 × 2 pixels × 4 bytes each = 24 bytes.
    QCOMPARE(bytes.size(), 3 * 2 * 4);
    const QImage back = SubCircuitFormat::pictureFromBytes(3, 2, bytes);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(back.pixel(x, y), picture.pixel(x, y));
    // A premultiplied source is stored straight.
    const QByteArray fromPremultiplied =
        pictureBytes(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // (premultiplied words would read back as about half the colour)
    const QColor straight = SubCircuitFormat::pictureFromBytes(3, 2, fromPremultiplied).pixelColor(1, 0);
    QCOMPARE(straight.alpha(), 128);
    // A tolerance of 1 allows for rounding when the colour passes through the premultiplied format
    // and back.
    QVERIFY(qAbs(straight.red() - 200) <= 1);
    QVERIFY(qAbs(straight.green() - 100) <= 1);
    QVERIFY(qAbs(straight.blue() - 50) <= 1);
    // A null image packs to no bytes.
    QVERIFY(pictureBytes(QImage()).isEmpty());
}

void tst_SubCircuitFormat::projectCompression()
{
    const QByteArray project("<Project><Circuit/></Project>");
    const QByteArray compressed = compressProject(project);
    // 4-byte big-endian length, then the zlib stream.
    QCOMPARE(quint8(compressed.at(3)), quint8(project.size()));
    QCOMPARE(compressed.left(3), QByteArray(3, '\0'));
    QCOMPARE(decompressProject(compressed), project);
    // Empty input, a header shorter than 4 bytes, and a stream that is not zlib data all
    // decompress to empty.
    QVERIFY(decompressProject(QByteArray()).isEmpty());
    QVERIFY(decompressProject(QByteArray("\x00\x00", 2)).isEmpty());
    QVERIFY(decompressProject(QByteArray("\x00\x00\x00\x10garbage-not-zlib")).isEmpty());
}

void tst_SubCircuitFormat::acceptableName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("plain") << "amp" << true;
    // Only empty names, "." and "..", and names with a slash or backslash are rejected; blank
    // names and names holding a dot are accepted.
    QTest::newRow("spaces only are a name") << "   " << true;
    QTest::newRow("holds a dot") << "amp.v2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "../amp" << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void tst_SubCircuitFormat::acceptableName()
{
    QFETCH(QString, name);
    QFETCH(bool, acceptable);
    QCOMPARE(CSubCircuitWriter::isAcceptableName(name), acceptable);
}

QTEST_MAIN(tst_SubCircuitFormat)
#include "tst_subcircuitformat.moc"
