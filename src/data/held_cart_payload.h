#pragma once

// The stored form of a held cart's lines: a JSON document kept on this terminal only.

#include "data/pos_repository.h"

#include <QList>
#include <QString>

QString heldPayloadText(const QList<CartLine> &lines);

// Throws JsonShapeError for text that is not JSON or not the shape heldPayloadText writes.
QList<CartLine> heldLinesFromPayload(const QString &payloadJson);
