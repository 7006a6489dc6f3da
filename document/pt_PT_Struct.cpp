// Inserting and removing inline objects and structure marks in an editable
// document, with history and notification.

#include "pd_Document.h"
#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pt_PieceTable.h"
#include "px_CR_Object.h"
#include "px_CR_Strux.h"

// ---------------------------------------------------------------- objects

pf_Frag_Object* pt_PieceTable::_createObject(_PTObjectType pto, APIndex indexAP)
{
    // Only images and fields are made; any other type gives null.
    if (pto != OBJECT_IMAGE && pto != OBJECT_FIELD)
        return nullptr;
    return new pf_Frag_Object(this, pto, indexAP);
}

// Links pfNew at fragOffset within pf: before it at 0, after it at or past its end, and otherwise
// splits a text run; e.g. a run of 8 at offset 3 becomes 3 characters, pfNew, then a new run of 5.
void pt_PieceTable::_insertFragAt(pf_Frag* pf, unsigned int fragOffset, pf_Frag* pfNew)
{
    // insertFrag places its second argument after its first, as the split branch relies on.
    if (fragOffset == 0)
        m_fragments.insertFrag(pf->getPrev(), pfNew);
    else if (fragOffset >= pf->getLength())
        m_fragments.insertFrag(pf, pfNew);
    else
    {
        // Only a text run is expected to hold a point strictly inside it.
        pf_Frag_Text* pft = static_cast<pf_Frag_Text*>(pf);
        pf_Frag_Text* pftTail =
            new pf_Frag_Text(this, m_varset.getBufIndex(pft->getBufIndex(), fragOffset),
                             pft->getLength() - fragOffset, pft->getIndexAP());
        pft->changeLength(fragOffset);
        m_fragments.insertFrag(pft, pfNew);
        m_fragments.insertFrag(pfNew, pftTail);
    }
}

void pt_PieceTable::_insertObject(pf_Frag* pf, unsigned int fragOffset, pf_Frag_Object* pfo)
{
    _insertFragAt(pf, fragOffset, pfo);
}

UT_Boolean pt_PieceTable::insertObject(DocPos dpos, _PTObjectType pto, const char** attributes,
                                       const char** /*properties*/)
{
    // An object's properties travel in its attribute list as "props".
    if (!isEditableRange(dpos, dpos) || (pto != OBJECT_IMAGE && pto != OBJECT_FIELD))
        return UT_FALSE;
    APIndex indexAP = 0;
    // The attribute list is stored as a formatting set; its index goes on the object and on the
    // record.
    if (!m_varset.storeAP(attributes, &indexAP))
        return UT_FALSE;

    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos, &pf, &fragOffset);
    pf_Frag_Strux* pfs = nullptr;
    _getStruxFromFrag(pf, &pfs);
    // The offset from the containing strux is computed before the insertion changes the fragments.
    const unsigned int blockOffset = (pfs ? _computeBlockOffset(pfs, pf) : 0) + fragOffset;

    // The type test above means _createObject returns an object here.
    pf_Frag_Object* pfo = _createObject(pto, indexAP);
    _insertObject(pf, fragOffset, pfo);

    PX_ChangeRecord_Object* pcr = new PX_ChangeRecord_Object(
        PX_ChangeRecord::CR_INSERT_OBJECT, dpos, indexAP, pto, blockOffset);
    // The call reports whatever _recordChange returns.
    return _recordChange(pcr, pfs);
}

void pt_PieceTable::_deleteObject(pf_Frag_Object* pfo, pf_Frag** ppfEnd,
                                  unsigned int* pfragOffsetEnd)
{
    _unlinkFrag(pfo, ppfEnd, pfragOffsetEnd);
    delete pfo;
}

UT_Boolean pt_PieceTable::_deleteObjectWithNotify(DocPos dpos, pf_Frag_Object* pfo,
                                                  unsigned int fragOffset,
                                                  unsigned int /*length*/, pf_Frag_Strux* pfs,
                                                  pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd)
{
    const unsigned int blockOffset = _blockOffsetOf(pfo);
    // The record is built from the object's data before the object is freed.
    PX_ChangeRecord_Object* pcr =
        new PX_ChangeRecord_Object(PX_ChangeRecord::CR_DELETE_OBJECT, dpos, pfo->getIndexAP(),
                                   pfo->getObjectType(), blockOffset + fragOffset);
    _deleteObject(pfo, ppfEnd, pfragOffsetEnd);
    return _recordChange(pcr, pfs);
}

// ------------------------------------------------------ structure marks

pf_Frag_Strux* pt_PieceTable::_createStrux(_PTStruxType pts, APIndex indexAP)
{
    // Only sections and blocks are made; any other type gives null.
    switch (pts)
    {
    case STRUX_SECTION:
        return new pf_Frag_Strux_Section(this, indexAP);
    case STRUX_BLOCK:
        return new pf_Frag_Strux_Block(this, indexAP);
    }
    return nullptr;
}

void pt_PieceTable::_insertStrux(pf_Frag* pf, unsigned int fragOffset, pf_Frag_Strux* pfsNew)
{
    // Text is split at fragOffset, a formatting mark keeps the new mark after it, and anything
    // else has the new mark placed before it.
    switch (pf->getType())
    {
    case pf_Frag::FRAG_TEXT:
        _insertFragAt(pf, fragOffset, pfsNew);
        break;
    case pf_Frag::FRAG_FMTMARK:
        m_fragments.insertFrag(pf, pfsNew);
        break;
    default:
        m_fragments.insertFrag(pf->getPrev(), pfsNew);
        break;
    }
}

UT_Boolean pt_PieceTable::insertStrux(DocPos dpos, _PTStruxType pts)
{
    if (!isEditableRange(dpos, dpos) || (pts != STRUX_SECTION && pts != STRUX_BLOCK))
        return UT_FALSE;

    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos, &pf, &fragOffset);
    pf_Frag_Strux* pfsContainer = nullptr;
    _getStruxFromPosition(dpos, &pfsContainer);
    // The new mark copies the container's formatting only when the container is of the same kind;
    // e.g. splitting a paragraph keeps its formatting, while a section put inside a paragraph gets
    // 0.
    const APIndex indexAP =
        (pfsContainer && pfsContainer->getStruxType() == pts) ? pfsContainer->getIndexAP() : 0;

    pf_Frag_Strux* pfsNew = _createStrux(pts, indexAP);
    // A new paragraph starts with the formatting of the text before the
    // split, kept by a formatting mark.
    APIndex indexFmtMark = 0;
    // Decided before the insertion, while pf and fragOffset still describe the old list.
    const bool bFmtMark =
        pts == STRUX_BLOCK && _computeFmtMarkForNewBlock(pfsNew, pf, fragOffset, &indexFmtMark);
    if (bFmtMark)
        beginMultiStepGlob();

    _insertStrux(pf, fragOffset, pfsNew);
    PX_ChangeRecord_Strux* pcr =
        new PX_ChangeRecord_Strux(PX_ChangeRecord::CR_INSERT_STRUX, dpos, indexAP, pts);
    // Only a record the history accepts reaches the listeners; otherwise it is freed, and the call
    // returns true either way.
    if (_addChangeRecord(pcr))
        m_pDocument->notifyListeners(pfsContainer, pfsNew, pcr);
    else
        delete pcr;

    if (bFmtMark)
    {
        // The formatting mark goes right after the new block mark, at dpos plus its length.
        _insertFmtMarkAfterBlockWithNotify(pfsNew, dpos + pfsNew->getLength(), indexFmtMark);
        endMultiStepGlob();
    }
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_unlinkStrux_Block(pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                             unsigned int* pfragOffsetEnd)
{
    pf_Frag_Strux* pfsPrev = nullptr;
    _getStruxFromFrag(pfs, &pfsPrev);
    // A block mark with no structure before it is refused.
    if (!pfsPrev)
        return UT_FALSE;
    // The first block of a section goes only while no text follows it.
    if (pfsPrev->getStruxType() == STRUX_SECTION && _struxHasContent(pfs))
        return UT_FALSE;
    _unlinkFrag(pfs, ppfEnd, pfragOffsetEnd);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_unlinkStrux_Section(pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                               unsigned int* pfragOffsetEnd)
{
    // The first section mark of a document stays for good.
    pf_Frag_Strux* pfsPrev = nullptr;
    _getStruxFromFrag(pfs, &pfsPrev);
    // Only a section mark that follows a block can go.
    if (!pfsPrev || pfsPrev->getStruxType() != STRUX_BLOCK)
        return UT_FALSE;
    _unlinkFrag(pfs, ppfEnd, pfragOffsetEnd);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_unlinkStrux(pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                       unsigned int* pfragOffsetEnd)
{
    switch (pfs->getStruxType())
    {
    case STRUX_SECTION:
        return _unlinkStrux_Section(pfs, ppfEnd, pfragOffsetEnd);
    case STRUX_BLOCK:
        return _unlinkStrux_Block(pfs, ppfEnd, pfragOffsetEnd);
    }
    return UT_FALSE;
}

UT_Boolean pt_PieceTable::_deleteStruxWithNotify(DocPos dpos, pf_Frag_Strux* pfs,
                                                 pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd)
{
    // On refusal the mark stays, no record is made, and the end is the fragment after it so a
    // caller's walk can move on.
    if (!_unlinkStrux(pfs, ppfEnd, pfragOffsetEnd))
    {
        if (ppfEnd)
            *ppfEnd = pfs->getNext();
        if (pfragOffsetEnd)
            *pfragOffsetEnd = 0;
        return UT_FALSE;
    }
    // The record is built from the mark, and _recordChange runs, before the mark is freed.
    PX_ChangeRecord_Strux* pcr = new PX_ChangeRecord_Strux(
        PX_ChangeRecord::CR_DELETE_STRUX, dpos, pfs->getIndexAP(), pfs->getStruxType());
    _recordChange(pcr, pfs);
    delete pfs;
    return UT_TRUE;
}
