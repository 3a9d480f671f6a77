#pragma once
// Captions with access keys: "&" marks the key (the next character), "&&" is a literal "&".

#include <QChar>
#include <QColor>
#include <QString>
#include <cstdint>

#include "controls/Export.h"

namespace orlunde {

struct ORLUNDE_EXPORT CaptionText {
    QString shown;        // the caption as drawn
    int keyIndex = -1;    // position of the access key in `shown`; -1 when there is none
    QChar AccessKey() const { return keyIndex >= 0 ? shown.at(keyIndex) : QChar(); }
};

// The last single "&" wins; a "&" at the very end marks nothing and is dropped.
ORLUNDE_EXPORT CaptionText ParseCaption(const QString& caption);

// Colours as hosts store them: 0x00BBGGRR, red in the low byte.
ORLUNDE_EXPORT QColor ColorFromRef(uint32_t ref);
ORLUNDE_EXPORT uint32_t RefFromColor(const QColor& color);

} // namespace orlunde
