// The graphics importer: QImageReader over the file or the bytes, asked
// for the size first so a picture's header names its pixels before any
// are decoded.
#include "XImageImporter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <memory>

#include "XQtGraphics.h"
#include "XQtPort.h"

// A reader on the importer's source, with the device it reads.
struct ImporterSource {
    // Members are destroyed in reverse order, so the reader goes before the device it reads, and
    // the device before the bytes under it. Keep this order.
    QByteArray data;
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QImageReader> reader;
};

XImageImporter* XImageImporter::NewFromFile(const std::string& path, SInt64 maxPixels) {
    auto* importer = new XImageImporter;
    importer->itsPath = path;
    importer->itsFromFile = TRUE;
    importer->itsMaxPixels = maxPixels;
    return importer;
}

XImageImporter* XImageImporter::NewFromData(const void* data, SInt32 size, SInt64 maxPixels) {
    auto* importer = new XImageImporter;
    // Null data or a size of zero or less leaves the bytes empty. The importer is still made, and
    // the error comes from the first call that opens it.
    if (data && size > 0) importer->itsData.assign(static_cast<const char*>(data), size_t(size));
    importer->itsMaxPixels = maxPixels;
    return importer;
}

namespace {

// Opens the source and reads its header: the natural size, or an error.
OSErr OpenImporterSource(const std::string& path, bool fromFile, const std::string& bytes, SInt64 maxPixels,
                         ImporterSource* source, QSize* size) {
    if (fromFile) {
        source->device = std::make_unique<QFile>(QString::fromStdString(path));
    } else {
        // fromRawData copies nothing: the array points into the importer's own string, which must
        // stay unchanged while the source lives. The buffer in turn keeps the address of
        // source->data, so a source must not be moved once opened.
        source->data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        source->device = std::make_unique<QBuffer>(&source->data);
    }
    if (!source->device->open(QIODevice::ReadOnly)) return XImageImporter::kImageImporterCannotRead;
    source->reader = std::make_unique<QImageReader>(source->device.get());
    const QSize natural = source->reader->size();
    if (!natural.isValid() || natural.isEmpty()) return XImageImporter::kImageImporterCannotRead;
    // The product is taken in 64 bits so it cannot overflow. With the default limit 4096 x 4096
    // (16777216) passes and 5000 x 4000 (20000000) does not. The limit on each side is separate,
    // because bounds are SInt16: 40000 x 10 is few pixels but is still refused.
    if (SInt64(natural.width()) * natural.height() > maxPixels || natural.width() > 32767 ||
        natural.height() > 32767)
        return XImageImporter::kImageImporterTooLarge;
    *size = natural;
    return 0;
}

}  // namespace

OSErr XImageImporter::GetNaturalBounds(Rect* bounds) const {
    ImporterSource source;
    QSize size;
    if (OSErr err = OpenImporterSource(itsPath, itsFromFile, itsData, itsMaxPixels, &source, &size)) return err;
    *bounds = Rect{0, 0, SInt16(size.height()), SInt16(size.width())};
    return 0;
}

OSErr XImageImporter::Draw(XGraphics* port, const Rect& dest) const {
    ImporterSource source;
    QSize size;
    if (OSErr err = OpenImporterSource(itsPath, itsFromFile, itsData, itsMaxPixels, &source, &size)) return err;
    // A good header does not promise good pixels, so decoding can still fail here. It comes before
    // the port is looked up, so damaged data is reported even when there is nowhere to draw.
    const QImage image = source.reader->read();
    if (image.isNull()) return kImageImporterCannotRead;
    XQtPort* qtPort = port && qGuiApp ? XQtGraphics::PortOf(port) : nullptr;
    if (!qtPort) return 0;
    // QRect takes x, y, width and height: a dest of top 10, left 20, bottom 110, right 220 becomes
    // 20, 10, 200, 100.
    const QRect to(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    qtPort->PaintNative([&](void* p) {
        auto* painter = static_cast<QPainter*>(p);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(to, image);
    });
    return 0;
}
