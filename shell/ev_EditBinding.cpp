/*
 * Keeps bindings in tables made on demand: one mouse table per button, one table for named keys
 * and one for characters. Each cell holds a binding pointer that the map owns. Every lookup, store
 * and removal decodes the event word through _cell, which picks the table from the word's fields
 * and returns the cell's address, making the table only when asked to. findEditBinding folds
 * character codes 0xFF00-0xFFFF onto their low byte, while setBinding and removeBinding do not.
 * getShortcutFor searches the character and named-key tables for a method and formats the first
 * binding it finds.
 */
#include "ev_EditBinding.h"

#include <cstring>
#include <string>

#include "ev_EditMethod.h"

namespace
{

// Creates the table, zero-filled, when it does not exist and create is set.
template <typename Table>
Table* tableFor(std::unique_ptr<Table>& table, bool create)
{
    // The parentheses value-initialize the table, so every cell starts null and a lookup in a
    // fresh table finds nothing.
    if (!table && create)
        table.reset(new Table());
    return table.get();
}

} // namespace

EV_EditBindingMap::EV_EditBindingMap(EV_EditMethodContainer* container) : m_pemc(container)
{
}

EV_EditBindingMap::~EV_EditBindingMap()
{
    // Only bindings are deleted; a prefix binding's map is left alone, and delete on an empty cell
    // does nothing.
    for (auto& table : m_pebMT)
        if (table)
            for (auto& op : table->m_peb)
                for (auto& mods : op)
                    for (EV_EditBinding* binding : mods)
                        delete binding;
    if (m_pebNVK)
        for (auto& row : m_pebNVK->m_peb)
            for (EV_EditBinding* binding : row)
                delete binding;
    if (m_pebChar)
        for (auto& row : m_pebChar->m_peb)
            for (EV_EditBinding* binding : row)
                delete binding;
}

EV_EditBinding** EV_EditBindingMap::_mouseCell(EV_EditBits eb, bool create)
{
    // The fields are numbered from 1 in the word: operation 3, button 1, context 2 with Control
    // (0x22130000) gives m_peb[2][2][1] of m_pebMT[0].
    const UT_uint32 op = EV_EMO_ToNumber(eb);
    const UT_uint32 button = EV_EMB_ToNumber(eb);
    const UT_uint32 context = EV_EMC_ToNumber(eb);
    // A zero button or context, an operation or button above 6, or a context above 7 fits the bit
    // fields but names no cell.
    if (op < 1 || op > EV_COUNT_EMO || button < 1 || button > EV_COUNT_EMB || context < 1 || context > EV_COUNT_EMC)
        return nullptr;
    MouseTable* table = tableFor(m_pebMT[button - 1], create);
    return table ? &table->m_peb[op - 1][EV_EMS_ToNumber(eb)][context - 1] : nullptr;
}

EV_EditBinding** EV_EditBindingMap::_nvkCell(EV_EditBits eb, bool create)
{
    const UT_uint32 key = eb & EV_EKP_MASK;
    // Named keys are 0 to 65; a larger number gives no cell.
    if (key >= EV_COUNT_NVK)
        return nullptr;
    NVKTable* table = tableFor(m_pebNVK, create);
    return table ? &table->m_peb[key][EV_EMS_ToNumber(eb)] : nullptr;
}

EV_EditBinding** EV_EditBindingMap::_charCell(EV_EditBits eb, bool create, bool foldHighCodes)
{
    UT_uint32 code = eb & EV_EKP_MASK;
    // With folding, 0xFF71 is looked up as 0x71; without it, the code stays above 0xFF and gets no
    // cell.
    if (foldHighCodes && code >= 0xFF00)
        code -= 0xFF00;
    if (code > 0xFF)
        return nullptr;
    // Shift is dropped: Control gives column 1, Alt gives 2 and both give 3, so 'a' and Shift+'a'
    // share a cell.
    const int column = ((eb & EV_EMS_CONTROL) ? 1 : 0) + ((eb & EV_EMS_ALT) ? 2 : 0);
    CharTable* table = tableFor(m_pebChar, create);
    return table ? &table->m_peb[code][column] : nullptr;
}

EV_EditBinding** EV_EditBindingMap::_cell(EV_EditBits eb, bool create, bool foldHighCodes)
{
    // A word with bit 27 set is no event at all.
    if (eb & EV_EB_UNUSED)
        return nullptr;
    // Operation bits are checked before bits 19 and 23, so a word with operation bits is always
    // treated as a mouse event.
    if (eb & EV_EMO_MASK)
        return _mouseCell(eb, create);
    if (eb & EV_EKP_NAMEDKEY)
        return _nvkCell(eb, create);
    if (eb & EV_EKP_PRESS)
        return _charCell(eb, create, foldHighCodes);
    return nullptr;
}

EV_EditBinding* EV_EditBindingMap::findEditBinding(EV_EditBits eb) const
{
    // Without create, _cell only reads.
    EV_EditBinding** cell = const_cast<EV_EditBindingMap*>(this)->_cell(eb, false, true);
    return cell ? *cell : nullptr;
}

UT_Boolean EV_EditBindingMap::setBinding(EV_EditBits eb, EV_EditBinding* binding)
{
    // No folding here, so bindings can be stored only at codes 0-0xFF; a later lookup of 0xFF00+c
    // finds the binding stored at c.
    EV_EditBinding** cell = _cell(eb, true, false);
    // A taken cell is not overwritten; its binding must be removed first.
    if (!cell || *cell)
        return UT_FALSE;
    *cell = binding;
    return UT_TRUE;
}

UT_Boolean EV_EditBindingMap::setBinding(EV_EditBits eb, const char* methodName)
{
    EV_EditMethod* method = m_pemc ? m_pemc->findEditMethodByName(methodName) : nullptr;
    if (!method)
        return UT_FALSE;
    EV_EditBinding* binding = new EV_EditBinding(method);
    if (setBinding(eb, binding))
        return UT_TRUE;
    // setBinding leaves a refused binding with its caller, so it is deleted here.
    delete binding;
    return UT_FALSE;
}

UT_Boolean EV_EditBindingMap::removeBinding(EV_EditBits eb)
{
    // Without create no table is made: a word whose table is missing fails, while an already empty
    // cell still succeeds.
    EV_EditBinding** cell = _cell(eb, false, false);
    if (!cell)
        return UT_FALSE;
    *cell = nullptr;
    return UT_TRUE;
}

UT_Boolean EV_EditBindingMap::parseEditBinding()
{
    return UT_FALSE;
}

namespace
{

bool bindsMethod(const EV_EditBinding* binding, const EV_EditMethod* method)
{
    // Only method bindings can match.
    return binding && binding->getType() == EV_EBT_METHOD && binding->getMethod() == method;
}

const char* namedKeyName(UT_uint32 key)
{
    switch (key)
    {
    case 15: return "Del";
    case 20: return "F4";
    case 23: return "F7";
    default: return "unmapped NVK";
    }
}

} // namespace

// Character bindings come first, row by row and column by column (none,
// Control, Alt, Control and Alt), then named keys; prefix bindings and mouse
// events are not searched.
bool EV_EditBindingMap::_findShortcut(const EV_EditMethod* method, bool* isChar, UT_uint32* row, EV_EditBits* mods) const
{
    // The first match wins: if 'q' is bound with no modifier and also with Control, column 0 is
    // found. The column goes back to modifier bits: column 3 gives Control and Alt.
    for (UT_uint32 code = 0; m_pebChar && code < 256; code++)
        for (int col = 0; col < EV_COUNT_EMS_NoShift; col++)
            if (bindsMethod(m_pebChar->m_peb[code][col], method))
            {
                *isChar = true;
                *row = code;
                *mods = ((col & 1) ? EV_EMS_CONTROL : 0) | ((col & 2) ? EV_EMS_ALT : 0);
                return true;
            }
    // A named key's column is the modifier number itself, so shifting it left by 24 restores the
    // bits: column 5 gives Shift and Alt.
    for (UT_uint32 key = 0; m_pebNVK && key < EV_COUNT_NVK; key++)
        for (UT_uint32 col = 0; col < EV_COUNT_EMS; col++)
            if (bindsMethod(m_pebNVK->m_peb[key][col], method))
            {
                *isChar = false;
                *row = key;
                *mods = col << 24;
                return true;
            }
    return false;
}

const char* EV_EditBindingMap::getShortcutFor(const EV_EditMethod* method) const
{
    // One buffer is shared by every map, so the text stays valid only until the next call on any
    // map.
    static char s_buf[128];
    // Clearing the buffer first leaves a terminator after the copied text, which memcpy does not
    // write.
    std::memset(s_buf, 0, sizeof(s_buf));
    bool isChar = false;
    UT_uint32 row = 0;
    EV_EditBits mods = 0;
    if (!_findShortcut(method, &isChar, &row, &mods))
        return nullptr;

    std::string text;
    // Shift can come only from a named key, since character cells hold no Shift.
    if (mods & EV_EMS_CONTROL)
        text += "Ctrl+";
    if (mods & EV_EMS_SHIFT)
        text += "Shift+";
    if (mods & EV_EMS_ALT)
        text += "Alt+";
    // A character's row is written as its own byte: Control with row 'q' gives "Ctrl+q".
    if (isChar)
        text += static_cast<char>(row);
    else
        text += namedKeyName(row);
    // The longest text, "Ctrl+Shift+Alt+unmapped NVK", fits with room to spare.
    std::memcpy(s_buf, text.data(), text.size());
    return s_buf;
}
