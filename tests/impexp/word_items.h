// Test helpers: finding the runs and paragraph marks of a walk of an
// imported document by their text, and reading their properties.
#ifndef LEKVANO_TESTS_IMPEXP_WORD_ITEMS_H
#define LEKVANO_TESTS_IMPEXP_WORD_ITEMS_H

#include <string>
#include <vector>

#include "../common/walk_listener.h"

// The first text run holding the text, or null.
inline const WalkItem* runWith(const std::vector<WalkItem>& items, const std::u16string& text)
{
    for (const WalkItem& item : items)
        if (item.kind == WalkItem::Text && item.text.find(text) != std::u16string::npos)
            return &item;
    return nullptr;
}

// The mark of the paragraph holding the text, or null.
inline const WalkItem* blockWith(const std::vector<WalkItem>& items, const std::u16string& text)
{
    const WalkItem* block = nullptr;
    for (const WalkItem& item : items)
    {
        if (item.kind == WalkItem::Block)
            block = &item;
        else if (item.kind == WalkItem::Text && item.text.find(text) != std::u16string::npos)
            return block;
    }
    return nullptr;
}

// A property of an item, "<none>" where it has none.
inline std::string prop(const WalkItem* item, const char* name)
{
    if (!item)
        return "<no element>";
    const auto it = item->props.find(name);
    return it == item->props.end() ? "<none>" : it->second;
}

#endif
