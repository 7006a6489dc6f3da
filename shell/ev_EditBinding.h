// What each input event does: for every mouse event, named key and
// character, with their modifier keys, a binding map holds an edit method
// or a further map (a prefix key, whose map decides the next event).
//
// An event is one 32-bit word:
//   bits  0-15  key or character code (keyboard events)
//   bits 16-18  mouse operation, 1 to 6; 0 for a keyboard event
//   bit  19     named key: bits 0-15 hold its number, 0 to 65
//   bits 20-22  mouse button, 1 to 6
//   bit  23     character key press: bits 0-15 hold the character
//   bits 24-26  Shift, Control, Alt held
//   bit  27     always 0
//   bits 28-31  mouse context, 1 to 7
// A word with operation bits is a mouse event; else bit 19 makes it a
// named-key event and bit 23 a character event; anything else is no event.
#ifndef LEKVANO_EV_EDITBINDING_H
#define LEKVANO_EV_EDITBINDING_H

#include <memory>

#include "ut_types.h"

class EV_EditMethod;
class EV_EditMethodContainer;
class EV_EditBindingMap;

typedef UT_uint32 EV_EditBits;

const EV_EditBits EV_EKP_MASK = 0x0000FFFF;
const EV_EditBits EV_EMO_MASK = 0x00070000;
const EV_EditBits EV_EKP_NAMEDKEY = 0x00080000;
const EV_EditBits EV_EMB_MASK = 0x00700000;
const EV_EditBits EV_EKP_PRESS = 0x00800000;
const EV_EditBits EV_EMS_SHIFT = 0x01000000;
const EV_EditBits EV_EMS_CONTROL = 0x02000000;
const EV_EditBits EV_EMS_ALT = 0x04000000;
const EV_EditBits EV_EMS_MASK = 0x07000000;
const EV_EditBits EV_EB_UNUSED = 0x08000000;
const EV_EditBits EV_EMC_MASK = 0xF0000000;

// The field values as numbers.
inline UT_uint32 EV_EMO_ToNumber(EV_EditBits eb) { return (eb & EV_EMO_MASK) >> 16; }
inline UT_uint32 EV_EMB_ToNumber(EV_EditBits eb) { return (eb & EV_EMB_MASK) >> 20; }
inline UT_uint32 EV_EMS_ToNumber(EV_EditBits eb) { return (eb & EV_EMS_MASK) >> 24; }
inline UT_uint32 EV_EMC_ToNumber(EV_EditBits eb) { return (eb & EV_EMC_MASK) >> 28; }

const int EV_COUNT_EMB = 6;    // mouse buttons
const int EV_COUNT_EMO = 6;    // mouse operations
const int EV_COUNT_EMS = 8;    // modifier combinations
const int EV_COUNT_EMC = 7;    // mouse contexts
const int EV_COUNT_NVK = 66;   // named keys
const int EV_COUNT_EMS_NoShift = 4;   // character columns: Control and Alt

enum EV_EditBindingType
{
    EV_EBT_METHOD = 1,
    EV_EBT_PREFIX = 2
};

// Points at its method or map without owning it.
class EV_EditBinding
{
public:
    explicit EV_EditBinding(EV_EditMethod* method) : m_ebt(EV_EBT_METHOD), m_pMethod(method), m_pMap(nullptr) {}
    explicit EV_EditBinding(EV_EditBindingMap* map) : m_ebt(EV_EBT_PREFIX), m_pMethod(nullptr), m_pMap(map) {}

    UT_sint32 getType() const { return m_ebt; }
    EV_EditMethod* getMethod() const { return m_pMethod; }
    EV_EditBindingMap* getMap() const { return m_pMap; }

private:
    UT_sint32 m_ebt;
    EV_EditMethod* m_pMethod;
    EV_EditBindingMap* m_pMap;
};

class EV_EditBindingMap
{
public:
    // The container is used to find methods by name; it is not owned.
    explicit EV_EditBindingMap(EV_EditMethodContainer* container);
    // Deletes the bindings it holds, not the methods or maps they name.
    ~EV_EditBindingMap();
    EV_EditBindingMap(const EV_EditBindingMap&) = delete;
    EV_EditBindingMap& operator=(const EV_EditBindingMap&) = delete;

    // Character codes 0xFF00-0xFFFF find the binding of their low byte.
    EV_EditBinding* findEditBinding(EV_EditBits eb) const;
    // Takes the binding over when its cell is free; UT_FALSE (binding still
    // the caller's) when the cell is taken or the word names no cell.
    UT_Boolean setBinding(EV_EditBits eb, EV_EditBinding* binding);
    // Binds the method of that name; UT_FALSE when there is none or the
    // cell is taken.
    UT_Boolean setBinding(EV_EditBits eb, const char* methodName);
    // Empties the cell without deleting its binding.
    UT_Boolean removeBinding(EV_EditBits eb);
    // The text of a key that invokes the method, such as "Ctrl+q", in a
    // buffer that the next call overwrites; null when no key does.
    const char* getShortcutFor(const EV_EditMethod* method) const;
    UT_Boolean parseEditBinding();

private:
    struct MouseTable
    {
        EV_EditBinding* m_peb[EV_COUNT_EMO][EV_COUNT_EMS][EV_COUNT_EMC];
    };
    struct NVKTable
    {
        EV_EditBinding* m_peb[EV_COUNT_NVK][EV_COUNT_EMS];
    };
    struct CharTable
    {
        EV_EditBinding* m_peb[256][EV_COUNT_EMS_NoShift];
    };

    // The cell of the event, or null when the word names none or its table
    // does not exist and create is false.
    EV_EditBinding** _cell(EV_EditBits eb, bool create, bool foldHighCodes);
    EV_EditBinding** _mouseCell(EV_EditBits eb, bool create);
    EV_EditBinding** _nvkCell(EV_EditBits eb, bool create);
    EV_EditBinding** _charCell(EV_EditBits eb, bool create, bool foldHighCodes);

    bool _findShortcut(const EV_EditMethod* method, bool* isChar, UT_uint32* row, EV_EditBits* mods) const;

    EV_EditMethodContainer* m_pemc;
    // Made on first use, zero-filled.
    std::unique_ptr<MouseTable> m_pebMT[EV_COUNT_EMB];
    std::unique_ptr<NVKTable> m_pebNVK;
    std::unique_ptr<CharTable> m_pebChar;
};

#endif
