// Draws resources/subcircuit.png, the default symbol picture of a new entry:
// nothing but transparency, so the symbol shows as a plain block in its own
// colour, with its terminal names, and never as a circuit the entry may not
// hold. Run: makesubcircuiticon <output.png>
#include <QGuiApplication>
#include <QImage>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;

    const int size = 64;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
