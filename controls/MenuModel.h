#pragma once
// What the menu bar shows: its headers and the items of its popups, as collections the host
// fills. Indexes are 1-based, as hosts count them.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "controls/Export.h"

namespace orlunde {

// Popup layouts: a wide icon column, a narrow one, or tick marks and no submenu arrows.
enum class MenuStyles : int { BigMenu = 0, SmallMenu = 1, CheckMenu = 2 };

class ORLUNDE_EXPORT clsMenuHeader
{
public:
    QString Key;
    QString Caption;   // "&" marks the access key
    bool Enabled = true;
};

class ORLUNDE_EXPORT clsItem
{
public:
    QString Key;         // unique among the items
    QString ParentKey;   // "" for a top-level item, else the Key of the item it hangs under
    QString Caption;
    QImage Icon;
    int ItemStyle = 0;   // 0 normal, 1 narrow without the icon column; below 3 may carry an icon
    bool Value = false;  // ticked (shown in the check style)
    bool Enabled = true;
};

// An ordered collection with optional keys, like the hosts' own collections.
template <typename T> class MenuCollection
{
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    // nullptr when the index or key is unknown.
    T* Item(int index) const
    {
        return index >= 1 && index <= Count() ? entries_[static_cast<size_t>(index - 1)].value.get() : nullptr;
    }
    T* Item(const QString& key) const
    {
        const int at = IndexOf(key);
        return at > 0 ? Item(at) : nullptr;
    }
    int IndexOf(const QString& key) const
    {
        if (key.isEmpty()) return 0;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key == key) return static_cast<int>(i + 1);
        return 0;
    }
    bool Remove(int index)
    {
        if (!Item(index)) return false;
        entries_.erase(entries_.begin() + (index - 1));
        Changed();
        return true;
    }
    bool Remove(const QString& key) { return Remove(IndexOf(key)); }
    void Clear()
    {
        entries_.clear();
        Changed();
    }

    struct Entry {
        QString key;
        std::unique_ptr<T> value;
    };
    class Iterator
    {
    public:
        explicit Iterator(typename std::vector<Entry>::const_iterator at) : at_(at) {}
        T& operator*() const { return *at_->value; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        typename std::vector<Entry>::const_iterator at_;
    };
    Iterator begin() const { return Iterator(entries_.begin()); }
    Iterator end() const { return Iterator(entries_.end()); }

    // Called after every change (the bar repaints).
    std::function<void()> onChange;

protected:
    // nullptr when the key is already taken.
    T* Append(const QString& key, std::unique_ptr<T> value)
    {
        if (!key.isEmpty() && IndexOf(key) != 0) return nullptr;
        entries_.push_back({key, std::move(value)});
        Changed();
        return entries_.back().value.get();
    }
    void Changed()
    {
        if (onChange) onChange();
    }

private:
    std::vector<Entry> entries_;
};

class ORLUNDE_EXPORT clsMenu : public MenuCollection<clsMenuHeader>
{
public:
    // `sKey`, when not empty, is the header's key in the collection.
    clsMenuHeader* Add(const QString& Key, const QString& Caption, bool Enabled = true, const QString& sKey = {});
};

class ORLUNDE_EXPORT clsMenuItem : public MenuCollection<clsItem>
{
public:
    // The fourth argument is the item's ItemStyle. nullptr when the key is already taken.
    clsItem* Add(const QString& ParentKey, const QString& Key, int ButtonStyle, const QString& Caption,
                 const QImage& Icon = {}, bool Value = false);
    bool HasChildren(const QString& key) const;
};

} // namespace orlunde
