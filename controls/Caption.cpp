/*
 * Splits captions marked with "&" into the text to draw and the position of the access key, and
 * converts colours to and from the 0x00BBGGRR integer form.
 */
#include "controls/Caption.h"

namespace orlunde {

CaptionText ParseCaption(const QString& caption)
{
    CaptionText result;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c != u'&') {
            result.shown += c;
            continue;
        }
        if (i + 1 >= caption.size()) break;
        if (caption.at(i + 1) == u'&') {
            result.shown += u'&';
            ++i;
            continue;
        }
        // Records where the next character will land and keeps scanning, so a later single "&"
        // overrides this one: "&Save &As" gives "Save As" with key index 5.
        result.keyIndex = static_cast<int>(result.shown.size());
    }
    if (result.keyIndex >= result.shown.size()) result.keyIndex = -1;
    return result;
}

QColor ColorFromRef(uint32_t ref)
{
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

uint32_t RefFromColor(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

} // namespace orlunde
