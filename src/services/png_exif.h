#pragma once

// The orientation a PNG records in its eXIf chunk. Qt's PNG reader ignores it, while a phone or
// an editor that writes it expects the picture to be shown turned by it.

#include <QByteArrayView>
#include <QImageIOHandler>

// The turn that shows the picture upright; none when the bytes are no PNG, carry no eXIf chunk,
// or the chunk holds no valid orientation.
QImageIOHandler::Transformations pngExifOrientation(QByteArrayView png);
