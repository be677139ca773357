#pragma once

// The receipt the settings screen sends on "Test print" and lays out in its preview.

#include "services/receipt_models.h"

#include <QByteArray>
#include <QString>

// Two items worth 22.50 USD at the current time, headed by `header`, with the logo.
ReceiptData sampleReceipt(const QString &header, const QByteArray &logoBytes);

// The logo exactly as a thermal printer prints it on this paper width (millimetres): the
// encoder's black and white raster, one pixel per printer dot, as a PNG data URL. Empty when the
// bytes are no image.
QString printedLogoUrl(const QByteArray &logoBytes, int paperWidthMm);

// Printer dots across one character of receipt text, so the preview can scale the logo to it.
inline constexpr int receiptDotsPerCharacter = 12;
