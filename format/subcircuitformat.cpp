/*
 * Helpers shared by the .subckt writer and readers: attribute parsing with fixed fallbacks, the
 * raw picture layout in both directions, and compression of the embedded project.
 */
#include "subcircuitformat.h"

#include <cstring>

namespace SubCircuitFormat {

// sizeof counts the terminating NUL, so a name must be longer than the 7 characters of the
// extension: "amp.subckt" qualifies, while ".subckt" alone and "amp.SUBCKT" do not.
bool isLibraryFileName(const QString &fileName)
{
    return fileName.size() > int(sizeof(FileExtension)) - 1
        && fileName.endsWith(QLatin1String(FileExtension));
}

int readInt(const QDomElement &element, const QString &attribute, const QString &defaultText)
{
    bool ok = false;
    // Example: a missing Width with defaultText "5" reads 5, while "abc" or an empty value reads
    // 0.
    const int value = element.attribute(attribute, defaultText).toInt(&ok, 10);
    return ok ? value : 0;
}

double readReal(const QDomElement &element, const QString &attribute)
{
    bool ok = false;
    const double value = element.attribute(attribute).toDouble(&ok);
    return ok ? value : 0.0;
}

int readGroup(const QDomElement &parameter)
{
    return readInt(parameter, QLatin1String(Group));
}

QString groupText(int group)
{
    // The reverse of readGroup: 0 becomes empty text and 3 becomes "3".
    return group == 0 ? QString(QLatin1String("")) : QString::number(group);
}

SymbolDimensions readDimensions(const QDomElement &dimensions)
{
    SymbolDimensions result;
    const QString fallback = QLatin1String(DefaultDimension);
    result.width = readInt(dimensions, QLatin1String(Width), fallback);
    result.height = readInt(dimensions, QLatin1String(Height), fallback);
    // A missing Alignment counts as ZoomFit; any value other than exactly "ZoomFit" means centred.
    result.zoomFit = dimensions.attribute(QLatin1String(Alignment), QLatin1String(AlignmentZoomFit))
        == QLatin1String(AlignmentZoomFit);
    return result;
}

QByteArray pictureBytes(const QImage &picture)
{
    if (picture.isNull())
        return QByteArray();
    // Straight ARGB, so readers that take the words as ARGB32 get the colours back.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // Rows are copied one at a time, exactly width*4 bytes each, so the output has no gaps
    // whatever QImage's line stride is; a 3 x 2 picture gives 24 bytes.
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    QByteArray bytes(rowBytes * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bytes.data() + rowBytes * y, image.constScanLine(y), size_t(rowBytes));
    return bytes;
}

QImage storablePicture(const QImage &picture)
{
    // Example: 512 x 256 becomes 128 x 64; a picture already within 128 on both sides is returned
    // unchanged.
    if (picture.isNull() || (picture.width() <= MaxStoredPictureSide && picture.height() <= MaxStoredPictureSide))
        return picture;
    return picture.scaled(MaxStoredPictureSide, MaxStoredPictureSide, Qt::KeepAspectRatio,
                          Qt::SmoothTransformation);
}

QImage pictureFromBytes(qint64 width, qint64 height, const QByteArray &bytes)
{
    // The sides are bounded before the product is taken, so width*4*height stays well inside
    // qint64. Bytes beyond the needed count are ignored.
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
        return QImage();
    const qint64 rowBytes = width * 4;
    if (rowBytes * height > qint64(bytes.size()))
        return QImage();
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + rowBytes * y, size_t(rowBytes));
    return image;
}

QByteArray compressProject(const QByteArray &project)
{
    return qCompress(project);
}

QByteArray decompressProject(const QByteArray &bytes)
{
    // qUncompress trusts the announced length; refuse data too short to hold it.
    if (bytes.size() < 4)
        return QByteArray();
    return qUncompress(bytes);
}

} // namespace SubCircuitFormat
