// Index words, handles and enumerations shared by the document model and
// everything that fills or walks a document.
#ifndef LEKVANO_PT_TYPES_H
#define LEKVANO_PT_TYPES_H

#include <cstdint>
#include "ut_types.h"

class PD_Document;

// A document position: marks and objects count 1, text its characters.
typedef uint32_t DocPos;
// Bit 31 of these two selects the storage half: 0 filled while loading,
// 1 while editing.
typedef uint32_t BufIndex;
typedef uint32_t APIndex;

enum _PTStruxType
{
    STRUX_SECTION = 0,
    STRUX_BLOCK = 1
};

enum _PTObjectType
{
    OBJECT_IMAGE = 0,
    OBJECT_FIELD = 1
};

// Where a piece table is in its life: text and sets stored from EDITING on
// go to the second storage half.
enum _PTState
{
    PTSTATE_CREATE = 0,
    PTSTATE_LOADING = 1,
    PTSTATE_EDITING = 2
};

enum _PTChangeFmt
{
    CHANGEFMT_ADD = 0,
    CHANGEFMT_REMOVE = 1,
    CHANGEFMT_ADDSTYLE = 2
};

// A structure mark's handle is the mark itself; a format handle is whatever
// a listener chose to store for a mark.
typedef const void* StruxHandle;
typedef const void* FmtHandle;
typedef uint32_t ListenerId;

typedef void (*BindHandlesCallback)(StruxHandle newMark, ListenerId id, FmtHandle handle);

struct PD_DocumentRange
{
    PD_Document* m_pDoc;
    DocPos m_pos1;
    DocPos m_pos2; // exclusive
};

#endif
