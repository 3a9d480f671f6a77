/*
 * Creates menu entries and finds sub-items; each Add hands its entry to the collection's append,
 * which returns nullptr when the key is taken.
 */
#include "controls/MenuModel.h"

namespace orlunde {

clsMenuHeader* clsMenu::Add(const QString& Key, const QString& Caption, bool Enabled, const QString& sKey)
{
    auto header = std::make_unique<clsMenuHeader>();
    header->Key = Key;
    header->Caption = Caption;
    header->Enabled = Enabled;
    // Headers are keyed by sKey, not by Key, so an empty sKey is never refused as a duplicate.
    return Append(sKey, std::move(header));
}

clsItem* clsMenuItem::Add(const QString& ParentKey, const QString& Key, int ButtonStyle, const QString& Caption,
                          const QImage& Icon, bool Value)
{
    auto item = std::make_unique<clsItem>();
    item->ParentKey = ParentKey;
    item->Key = Key;
    item->ItemStyle = ButtonStyle;
    item->Caption = Caption;
    item->Icon = Icon;
    item->Value = Value;
    return Append(Key, std::move(item));
}

bool clsMenuItem::HasChildren(const QString& key) const
{
    // Top-level items have an empty ParentKey, so an empty key would otherwise count them as its
    // children.
    if (key.isEmpty()) return false;
    for (const clsItem& item : *this)
        if (item.ParentKey == key) return true;
    return false;
}

} // namespace orlunde
