// Draws resources/subcircuit.png, the default symbol picture: a small RC
// network (resistor into a node, capacitor to ground) on a transparent
// background. Run: makesubcircuiticon <output.png>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;

    const int size = 128;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(20, 40, 90);
    QPen pen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);

    // Input lead and resistor zigzag.
    QPainterPath wire;
    wire.moveTo(8, 40);
    wire.lineTo(26, 40);
    const int teeth = 6;
    for (int i = 0; i < teeth; ++i)
        wire.lineTo(30 + i * 8, i % 2 == 0 ? 28 : 52);
    wire.lineTo(78, 40);
    wire.lineTo(120, 40);
    p.drawPath(wire);

    // Node dot, capacitor down to ground.
    p.setBrush(ink);
    p.drawEllipse(QPointF(92, 40), 5, 5);
    p.setBrush(Qt::NoBrush);
    p.drawLine(92, 40, 92, 68);
    p.drawLine(74, 68, 110, 68);
    p.drawLine(74, 80, 110, 80);
    p.drawLine(92, 80, 92, 100);
    p.drawLine(76, 100, 108, 100);
    p.drawLine(82, 108, 102, 108);
    p.drawLine(88, 116, 96, 116);

    // Ground return to the left, closing the block.
    pen.setWidth(3);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(8, 100, 70, 100);
    p.end();

    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
